// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOutcome.h"

struct CliOptions;

// A whole dump from the calculator: the work file, the core's dump driver with the
// terminal's parts, and the image report.
CliOutcome runDump(const CliOptions& options, bool interactive, bool live);
