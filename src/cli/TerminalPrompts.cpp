// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalPrompts.h"

#include "cli/FailureExplanations.h"
#include "cli/TerminalOutput.h"
#include "platform/EventPump.h"

#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <utility>

Answer TerminalPrompts::messageBox(const QString& text, MessageStyle style, const QString& title,
                                   const QString& informative)
{
    const QStringList more = informative.isEmpty() ? QStringList() : informative.split(u'\n');
    if (style == MessageStyle::YesNoCancelQuestion) {
        // This returns before anything is printed, so without a terminal neither the question nor
        // its details appear.
        if (!m_interactive)
            return Answer::Cancel;
        // The details go first so that the question and its y/n prompt stay last, where the answer
        // is typed.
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

// Repeats the question until it gets an answer it knows. Case and surrounding blanks don't count,
// so " YES " is Yes, while an empty line asks again.
Answer TerminalPrompts::askYesNo(const QString& question)
{
    for (;;) {
        m_output.ask(question + QStringLiteral(" [y/n] "));
        const std::optional<QByteArray> answer = readLine();
        if (!answer)
            return Answer::Cancel;
        m_output.answered();
        const QString word = QString::fromLocal8Bit(*answer).trimmed().toLower();
        if (word == QLatin1String("y") || word == QLatin1String("yes"))
            return Answer::Yes;
        if (word == QLatin1String("n") || word == QLatin1String("no"))
            return Answer::No;
    }
}

// Serves m_typed before reading more, so lines that arrive together are handed out one per call:
// "y\nn\n" gives "y" now and leaves "n\n" for the next question.
std::optional<QByteArray> TerminalPrompts::readLine()
{
    QSocketNotifier typed(m_input, QSocketNotifier::Read);
    for (;;) {
        if (const qsizetype end = m_typed.indexOf('\n'); end >= 0) {
            QByteArray line = m_typed.left(end);
            m_typed.remove(0, end + 1);
            return line;
        }
        bool readable = false;
        const auto connection =
            QObject::connect(&typed, &QSocketNotifier::activated, [&] { readable = true; });
        // The pump also returns for other events, so only the notifier's flag ends the wait;
        // reading earlier could block and hold those events up.
        while (!readable)
            m_pump.waitForEvents(std::nullopt);
        // The lambda refers to this pass's flag, which is gone in the next pass, while the
        // notifier lives on.
        QObject::disconnect(connection);
        char bytes[256];
        const ssize_t count = ::read(m_input, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        // A read error other than an interruption counts as the end of the input.
        if (count <= 0) {
            if (m_typed.isEmpty())
                return std::nullopt;
            return std::exchange(m_typed, {}); // a last line without its end
        }
        m_typed.append(bytes, count);
    }
}
