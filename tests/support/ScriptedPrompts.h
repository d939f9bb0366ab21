// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// Answers the program's boxes and file dialogs from a script and records what was
// shown. An unscripted box is answered OK, an unscripted dialog is cancelled.
class ScriptedPrompts final : public Prompts
{
public:
    struct Box
    {
        QString text;
        MessageStyle style = MessageStyle::Plain;
        QString title;
        QString informative;
    };

    void setNextAnswer(Answer answer) { m_answers.push_back(answer); }
    // A chosen file's name, or nothing for a cancelled dialog.
    void setNextFile(const std::optional<QString>& file)
    {
        m_files.push_back({file.has_value(), file.value_or(QString())});
    }
    // Runs while a box is up, as a nested handler would (e.g. to close a window).
    void setOnBox(std::function<void(const Box&)> onBox) { m_onBox = std::move(onBox); }

    Answer messageBox(const QString& text, MessageStyle style, const QString& title = {},
                      const QString& informative = {}) override;
    std::optional<QString> showOpen(const OpenDialogSettings& settings) override;

    const QList<Box>& boxes() const { return m_boxes; }
    const QList<OpenDialogSettings>& dialogs() const { return m_dialogs; }
    QString lastBoxText() const { return m_boxes.isEmpty() ? QString() : m_boxes.last().text; }

private:
    std::deque<Answer> m_answers;
    struct DialogAnswer
    {
        bool chosen = false;
        QString name;
    };
    std::deque<DialogAnswer> m_files;
    std::function<void(const Box&)> m_onBox;
    QList<Box> m_boxes;
    QList<OpenDialogSettings> m_dialogs;
};
