// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ExitCodes.h"

#include <QString>

// How a step of brevin-cli ended: its exit code and, when it failed, what to tell the
// user. main() prints the message once, as "brevin-cli: <message>".
struct CliOutcome
{
    int exitCode = ExitCode::Success;
    QString message;

    bool succeeded() const { return exitCode == ExitCode::Success; }
    static CliOutcome failure(int exitCode, const QString& message) { return {exitCode, message}; }
    // Bad usage: the message and a pointer to --help.
    static CliOutcome usage(const QString& message)
    {
        return {ExitCode::Usage, message + QStringLiteral("\nTry brevin-cli --help.")};
    }
};
