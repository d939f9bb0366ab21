// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TimeToGo.h"

#include <cmath>
#include <limits>

namespace TimeToGo {

namespace {

bool fits16(std::int64_t value)
{
    return value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max();
}

bool fits32(double value)
{
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

// The hours' product in seconds sets the upper limit: 9 * 3600 = 32400 fits 16 bits, 10 * 3600 =
// 36000 does not. So 35999 splits into 9, 59 and 59, and 36000 yields nothing.
std::optional<Parts> split(std::int32_t t)
{
    // A negative time passes the 16-bit checks but is no time of day.
    if (t < 0)
        return std::nullopt;
    const std::int64_t hours = t / 3600;
    const std::int64_t hoursInMinutes = hours * 60;
    if (!fits16(hours) || !fits16(hoursInMinutes))
        return std::nullopt;
    const std::int64_t minutes = t / 60 - hoursInMinutes;
    const std::int64_t minutesInSeconds = minutes * 60;
    const std::int64_t hoursInSeconds = hours * 3600;
    if (!fits16(minutes) || !fits16(minutesInSeconds) || !fits16(hoursInSeconds))
        return std::nullopt;
    const std::int64_t seconds = t - minutesInSeconds - hoursInSeconds;
    if (!fits16(seconds))
        return std::nullopt;
    return Parts{static_cast<std::int16_t>(hours), static_cast<std::int16_t>(minutes),
                 static_cast<std::int16_t>(seconds)};
}

std::optional<std::int32_t> remaining(std::int32_t t, double position, double imageSize)
{
    const double v = position;
    // Dividing by a zero position would give an infinity or NaN instead of a time.
    if (v == 0)
        return std::nullopt;
    const double toGo = imageSize - v;
    // toGo is a double, so the product cannot overflow as an integer would. After 10 seconds at
    // 250 of 1000, 750 * 10 / 250 leaves 30 seconds.
    const double r = std::trunc(toGo * t / v);
    // The range is tested before the cast, because converting an out-of-range double to an integer
    // is undefined.
    if (!fits32(r)) // also false for NaN
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

} // namespace TimeToGo
