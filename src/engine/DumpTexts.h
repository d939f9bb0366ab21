// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// What a dump itself says: its status lines, its end and its own failures, and the words
// around it every front end shows (the title, the start button, the clock's captions).
// The platform's failures (a port, a file) have their own.
namespace DumpTexts {

inline std::string title()
{
    return "TI92's BREVIN for Graphlink (v0.1)";
}

inline std::string startButton()
{
    return "Do the Brevin";
}

inline std::string timeElapsedCaption()
{
    return "Time elapsed : ";
}

// Stands before the time to go, in the same line.
inline std::string timeToGoCaption()
{
    return "Time to go : ";
}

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

// A work file too short for the image it should make.
std::string workFileTooShort(std::int64_t held, std::int64_t imageSize, std::int64_t needed);

} // namespace DumpTexts
