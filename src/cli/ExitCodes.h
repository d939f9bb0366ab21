// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct DumpResult;

// What brevin-cli's exit status tells a script.
namespace ExitCode {
constexpr int Success = 0;
constexpr int Usage = 2;      // bad options, a refused target, a work file in the way
constexpr int PortOrFile = 3; // the port or a file failed
constexpr int Protocol = 4;   // the calculator's replies broke the protocol or never came
constexpr int Unpack = 5;     // the work file could not be turned into the image
constexpr int Differs = 6;    // --verify: the calculator's ROM is not the image
constexpr int Interrupted = 130;
} // namespace ExitCode

int exitCodeFor(const DumpResult& result);

// What each exit status means: the meaning is the words the README and the manual page
// begin its entry with, the details follow it in --help.
struct ExitCodeMeaning
{
    int code;
    const char* meaning;
    const char* details;
};

inline constexpr ExitCodeMeaning kExitCodes[] = {
    {ExitCode::Success, "the image is complete",
     " (a work file that could not be deleted is a warning beside it)"},
    {ExitCode::Usage, "bad usage",
     ": unknown or missing options, a refused target name (too short, a missing or locked "
     "folder, a name not valid in the locale's encoding), an existing work file without "
     "--replace when not on a terminal"},
    {ExitCode::PortOrFile, "the port or a file failed",
     " (missing or busy port, a vanished device, a work file that cannot be written or read "
     "or that another dump holds)"},
    {ExitCode::Protocol, "protocol failure",
     ": no reply from the calculator, a wrong reply, or the same block rejected again and "
     "again"},
    {ExitCode::Unpack, "unpacking failed",
     ": a work file too short or with a bad byte, or the image could not be put in place"},
    {ExitCode::Differs, "the calculator's ROM differs from the image",
     " given to --verify: the first differing byte offset and the number of differing blocks "
     "are printed"},
    {ExitCode::Interrupted, "interrupted",
     " (Ctrl-C, SIGTERM, or SIGHUP when the terminal or SSH session goes away); the work "
     "file keeps every accepted block and no image is written. Further signals while it "
     "stops are absorbed; a third Ctrl-C within a second ends it at once and may lose the "
     "last second's blocks. A signal ignored when brevin-cli started (Ctrl-C in a "
     "background job, SIGHUP under nohup) stays ignored."},
};

// The table for --help.
QString exitCodeTable();
