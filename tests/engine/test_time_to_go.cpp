// SPDX-License-Identifier: GPL-3.0-or-later
#include "Check.h"
#include "engine/TimeToGo.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace TimeToGo;

namespace {

// "h m s" of a split, or "none", so that a table row reads at a glance.
std::string shown(std::optional<Parts> parts)
{
    if (!parts)
        return "none";
    return std::to_string(parts->hours) + ' ' + std::to_string(parts->minutes) + ' ' +
           std::to_string(parts->seconds);
}

} // namespace

// The last time that splits is 9:59:59, because 9 * 3600 = 32400 fits a signed 16-bit number and
// 10 * 3600 = 36000 does not. For 2993 the split is 49 * 60 = 2940 plus 53 seconds.
TEST(splitInto16Bits)
{
    const struct
    {
        const char* name;
        std::int32_t t;
        const char* parts;
    } rows[] = {
        {"midnight", 0, "0 0 0"},
        {"first tick", 2, "0 0 2"},
        {"minute boundary", 3599, "0 59 59"},
        {"hour boundary", 3600, "1 0 0"},
        {"1 MB estimate", 2993, "0 49 53"},
        {"2 MB estimate", 7487, "2 4 47"},
        {"last within 16 bits", 35999, "9 59 59"},
        {"10 h: hours x 3600 overflows", 36000, "none"},
        {"far beyond", std::numeric_limits<std::int32_t>::max(), "none"},
        {"negative", -1, "none"},
        {"most negative", std::numeric_limits<std::int32_t>::min(), "none"},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        CHECK_EQ(shown(split(row.t)), std::string(row.parts));
    }
}

// The values follow t * (imageSize - position) / position with the fraction dropped: 2 * 1047876 /
// 700 = 2993.9 gives 2993. Position 0 leaves nothing to divide by, and 35999 * 2097151 does not
// fit 32 bits, so both expect no value. The limit is wider than that of split: 299591 is a result
// here, though split refuses 36000 and above.
TEST(remainingSeconds)
{
    using R = std::optional<std::int32_t>;
    const struct
    {
        const char* name;
        std::int32_t t;
        double position;
        double imageSize;
        R r;
    } rows[] = {
        {"700 of 1 MB", 2, 700, 1048576, 2993},      {"560 of 2 MB", 2, 560, 2097152, 7487},
        {"7 of 1 MB", 2, 7, 1048576, 299591},        {"done", 500, 2097152, 2097152, 0},
        {"half way", 35999, 524288, 1048576, 35999}, {"position 0", 2, 0, 1048576, R()},
        {"beyond 32 bits", 35999, 1, 2097152, R()},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        CHECK_EQ(remaining(row.t, row.position, row.imageSize), row.r);
    }
}
