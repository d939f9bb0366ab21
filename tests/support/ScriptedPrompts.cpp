// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedPrompts.h"

// Records each box or dialog, then takes the next scripted answer in the order it was queued. An
// empty queue gives the default answer.
Answer ScriptedPrompts::messageBox(const QString& text, MessageStyle style, const QString& title,
                                   const QString& informative)
{
    m_boxes.append({text, style, title, informative});
    if (m_onBox)
        m_onBox(m_boxes.last());
    // The queue is read after the callback, so m_onBox can still script this box's answer.
    if (m_answers.empty())
        return Answer::Ok;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompts::showOpen(const OpenDialogSettings& settings)
{
    m_dialogs.append(settings);
    if (m_files.empty())
        return std::nullopt;
    const DialogAnswer answer = m_files.front();
    m_files.pop_front();
    if (!answer.chosen)
        return std::nullopt;
    return answer.name;
}
