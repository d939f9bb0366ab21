// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

#include <QString>

#include <cstdio>
#include <optional>

// Answers every box with OK (and echoes it to stderr) and every file dialog with one
// fixed file, so a dump through the windows runs without anyone at the keyboard.
class AutoPrompts final : public Prompts
{
public:
    explicit AutoPrompts(QString file = {}) : m_file(std::move(file)) {}

    Answer messageBox(const QString& text, MessageStyle, const QString& title = {},
                      const QString& = {}) override
    {
        m_lastText = text;
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
        return Answer::Ok;
    }
    std::optional<QString> showOpen(const OpenDialogSettings&) override { return m_file; }

    const QString& lastText() const { return m_lastText; }

private:
    QString m_file;
    QString m_lastText;
};
