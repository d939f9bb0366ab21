// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

#include <cstdio>

class TerminalOutput;

// Message boxes become lines on stderr ("Error ! ..." and "Done ! ..."), a terse
// failure with a line that explains it. A question
// is asked as y/n only when stdin is a terminal; otherwise, and at the end of the
// input, it is answered Cancel.
class TerminalPrompts final : public Prompts
{
public:
    TerminalPrompts(TerminalOutput& output, bool interactive, std::FILE* input = stdin)
        : m_output(output), m_interactive(interactive), m_input(input)
    {
    }

    int messageBox(const QString& text, int style, const QString& title = {},
                   const QString& informative = {}) override;
    // There is no file dialog on a terminal; the target comes from the options.
    std::optional<QString> showOpen(const OpenDialogSettings& settings) override;

private:
    int askYesNo(const QString& question);

    TerminalOutput& m_output;
    bool m_interactive;
    std::FILE* m_input;
};
