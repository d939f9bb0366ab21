// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// What a dump itself says: its status lines, its end and its own failures. Every front
// end shows these words; the platform's failures (a port, a file) have their own.
namespace DumpTexts {

inline std::string waitingForCalculator()
{
    return "Please run kelvane on your TI92";
}

inline std::string connected()
{
    return "Connected...";
}

inline std::string converting()
{
    return "Converting...";
}

inline std::string done()
{
    return "Brevin done successfully.";
}

inline std::string noReply()
{
    return "Error receiving Datas 1";
}

inline std::string wrongReply()
{
    return "Error receiving Datas 2";
}

// Seconds as people write them: "30", "0.25".
std::string secondsText(double seconds);

std::string noBlock(double seconds);

std::string rejectedTooOften(int times);

} // namespace DumpTexts
