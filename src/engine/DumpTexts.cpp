// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DumpTexts.h"

#include <cstdio>

namespace DumpTexts {

// Builds the messages that carry figures: the length of a silence, a count of rejects, or the
// bytes held and needed.
std::string secondsText(double seconds)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 30.0 gives "30"; its longest
    // result fits well within 32 characters.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string noBlock(double seconds)
{
    return "No block arrived from the calculator for " + secondsText(seconds) +
           " seconds. Check the link cable, then start again.";
}

std::string rejectedTooOften(int times)
{
    return "The calculator rejected the same block " + std::to_string(times) +
           " times in a row. Check the link cable, then start again.";
}

std::string workFileTooShort(std::int64_t held, std::int64_t imageSize, std::int64_t needed)
{
    return "The work file holds " + std::to_string(held) + " bytes, but a " +
           std::to_string(imageSize) + "-byte image needs " + std::to_string(needed) +
           ". Too few blocks arrived; no image was written.";
}

} // namespace DumpTexts
