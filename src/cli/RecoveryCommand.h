// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOutcome.h"

struct CliOptions;

// Unpacks a complete work file the user names into the image, without a transfer.
// The work file is kept.
CliOutcome runRecovery(const CliOptions& options, bool live);
