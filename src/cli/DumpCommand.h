#pragma once

struct CliOptions;

// A whole dump from the calculator: the work file, the core's dump driver with the
// terminal's parts, and the image report. Returns the exit code.
int runDump(const CliOptions& options, bool interactive, bool live);
