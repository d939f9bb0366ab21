// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/TerminalOutput.h"
#include "cli/TerminalProgress.h"
#include "cli/TerminalPrompts.h"
#include "platform/ProgramResources.h"

#include <cstdio>

// What one run of brevin-cli works with: the program's files, port, end and event
// pump, the dump's state, and the terminal's progress and prompts.
struct CliSession : ProgramResources
{
    CliSession(bool interactive, bool live)
        : ProgramResources([this](int code) { quitCode = code; }), output(stderr, live),
          progress(output, state), prompts(output, pump, interactive)
    {
    }

    int quitCode = -1; // what the program's end was given
    TerminalOutput output;
    DumpState state;
    TerminalProgress progress;
    TerminalPrompts prompts;
};
