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
constexpr int Interrupted = 130;
} // namespace ExitCode

int exitCodeFor(const DumpResult& result);

// The table for --help.
QString exitCodeTable();
