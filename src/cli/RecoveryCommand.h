#pragma once

struct CliOptions;

// Unpacks a complete work file the user names into the image, without a transfer.
// The work file is kept. Returns the exit code.
int runRecovery(const CliOptions& options, bool live);
