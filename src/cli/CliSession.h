#pragma once

#include "BinaryFiles.h"
#include "ProgramEnd.h"
#include "SerialControl.h"
#include "TerminalOutput.h"
#include "TerminalProgress.h"
#include "TerminalPrompts.h"

#include <cstdio>

// What one run of brevin-cli works with: the numbered files, the port, the program's
// end and its event pump, and the terminal's progress and prompts.
struct CliSession
{
    CliSession(bool interactive, bool live)
        : output(stderr, live), progress(output), prompts(output, interactive)
    {
    }

    TerminalOutput output;
    BinaryFiles files;
    SerialControl port;
    int quitCode = -1;
    ProgramEnd programEnd{files, port, [this](int code) { quitCode = code; }};
    EventPump pump{programEnd};
    TerminalProgress progress;
    TerminalPrompts prompts;
};
