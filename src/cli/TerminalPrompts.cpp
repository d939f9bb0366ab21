// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalPrompts.h"

#include "cli/FailureExplanations.h"
#include "cli/TerminalOutput.h"

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

int TerminalPrompts::messageBox(const QString& text, int style, const QString& title,
                                const QString& informative)
{
    const QStringList more = informative.isEmpty() ? QStringList() : informative.split(u'\n');
    if (style == MessageStyle::YesNoCancelQuestion) {
        if (!m_interactive)
            return Answer::Cancel;
        for (const QString& line : more)
            m_output.line(line);
        return askYesNo(text);
    }
    m_output.line(title.isEmpty() ? text : title + QLatin1Char(' ') + text);
    for (const QString& line : more)
        m_output.line(line);
    if (const auto explanation = explanationOf(text))
        m_output.line(*explanation);
    return Answer::Ok;
}

std::optional<QString> TerminalPrompts::showOpen(const OpenDialogSettings&)
{
    return std::nullopt;
}

int TerminalPrompts::askYesNo(const QString& question)
{
    QTextStream input(m_input, QIODevice::ReadOnly);
    for (;;) {
        m_output.ask(question + QStringLiteral(" [y/n] "));
        const QString answer = input.readLine();
        if (answer.isNull())
            return Answer::Cancel;
        const QString word = answer.trimmed().toLower();
        if (word == QLatin1String("y") || word == QLatin1String("yes"))
            return Answer::Yes;
        if (word == QLatin1String("n") || word == QLatin1String("no"))
            return Answer::No;
    }
}
