// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalOutput.h"

#include <sys/ioctl.h>
#include <unistd.h>

TerminalOutput::TerminalOutput(std::FILE* stream, bool live) : m_stream(stream), m_live(live)
{
    winsize size{};
    if (m_live && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0)
        m_columns = size.ws_col;
}

void TerminalOutput::rewrite(const QString& text)
{
    if (!m_live)
        return;
    // A line that wraps could no longer be rewritten in place.
    const QString shown = m_columns > 1 ? text.left(m_columns - 1) : text;
    // Spaces wipe what a longer earlier text left behind.
    const qsizetype pad = qMax<qsizetype>(0, m_liveWidth - shown.size());
    write(QLatin1Char('\r') + shown + QString(pad, QLatin1Char(' ')));
    m_liveWidth = qMax<qsizetype>(1, shown.size());
}

void TerminalOutput::line(const QString& text)
{
    endLiveLine();
    write(text + QLatin1Char('\n'));
}

void TerminalOutput::ask(const QString& question)
{
    endLiveLine();
    write(question);
    m_asking = true;
}

void TerminalOutput::answered()
{
    m_asking = false;
}

void TerminalOutput::endLiveLine()
{
    // A question left without an answer (a signal came) is ended too.
    if (m_liveWidth == 0 && !m_asking)
        return;
    m_liveWidth = 0;
    m_asking = false;
    write(QStringLiteral("\n"));
}

void TerminalOutput::write(const QString& text)
{
    if (m_broken)
        return;
    const QByteArray bytes = text.toLocal8Bit();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    m_broken =
        std::fwrite(bytes.constData(), 1, size, m_stream) != size || std::fflush(m_stream) != 0;
}
