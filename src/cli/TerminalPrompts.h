// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

#include <QByteArray>

#include <optional>
#include <unistd.h>

class EventPump;
class TerminalOutput;

// Message boxes become lines on stderr ("Error ! ..." and "Done ! ..."), a terse
// failure with a line that explains it. A question is asked as y/n only when stdin is a
// terminal; otherwise, and at the end of the input, it is answered Cancel. While it
// waits for an answer the program's events are handled, so a signal ends the program
// there as anywhere else (the pump throws ProgramEnded).
class TerminalPrompts final : public Prompts
{
public:
    TerminalPrompts(TerminalOutput& output, EventPump& pump, bool interactive,
                    int input = STDIN_FILENO)
        : m_output(output), m_pump(pump), m_interactive(interactive), m_input(input)
    {
    }

    Answer messageBox(const QString& text, MessageStyle style, const QString& title = {},
                      const QString& informative = {}) override;
    // There is no file dialog on a terminal; the target comes from the options.
    std::optional<QString> showOpen(const OpenDialogSettings& settings) override;

private:
    Answer askYesNo(const QString& question);
    // The next line typed, without its end; nothing at the end of the input.
    std::optional<QByteArray> readLine();

    TerminalOutput& m_output;
    EventPump& m_pump;
    bool m_interactive;
    int m_input;
    QByteArray m_typed; // read, not yet taken as a line
};
