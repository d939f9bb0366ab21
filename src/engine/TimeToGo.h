// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// The clock arithmetic of a dump's progress: elapsed and remaining seconds split into
// 16-bit hours, minutes and seconds, as the progress window has always counted them.
namespace TimeToGo {

struct Parts
{
    std::int16_t hours = 0;
    std::int16_t minutes = 0;
    std::int16_t seconds = 0;
};

// Splits t with every part and product held in 16 bits; nothing when one of them
// would overflow, which leaves t from 0 to 35999.
std::optional<Parts> split(std::int32_t t);

// The time to go after t seconds at position of imageSize: the whole part of
// t * (imageSize - position) / position in double precision. Nothing when the
// position is 0 or the result does not fit 32 bits.
std::optional<std::int32_t> remaining(std::int32_t t, double position, double imageSize);

} // namespace TimeToGo
