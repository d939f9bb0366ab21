#include "cli/TerminalProgress.h"

#include "cli/TerminalOutput.h"
#include "dump/Clock.h"

#include <limits>

namespace {

constexpr qint64 kDrawEveryMs = 200;
constexpr int kPercentPerLine = 5;
constexpr qint64 kMaxMs = std::numeric_limits<qint32>::max();

QString durationText(qint64 milliseconds)
{
    return Clock::longElapsedText(milliseconds / 1000);
}

} // namespace

void TerminalProgress::setPosition(float value)
{
    PlainProgress::setPosition(value);
    if (value <= 0) // reset before anything arrived; the status alone says enough
        return;
    const bool firstForStatus = !m_figuresShown;
    m_figuresShown = true;
    if (m_output.isLive()) {
        if (firstForStatus || m_sinceDraw.hasExpired(kDrawEveryMs) || value >= imageSize())
            draw();
    } else if (const int step = percentStep(); step > m_lastStep) {
        m_lastStep = step;
        m_output.line(text());
    }
}

void TerminalProgress::setElapsed(float seconds)
{
    PlainProgress::setElapsed(seconds);
    if (seconds == 0 && m_clock.isValid())
        m_clock.start();
}

void TerminalProgress::setStatus(const QString& text)
{
    if (text == status())
        return;
    PlainProgress::setStatus(text);
    // The position still belongs to the previous status until the dump sets it anew.
    m_figuresShown = false;
    m_lastStep = 0;
    if (m_output.isLive())
        draw();
    else
        m_output.line(text);
}

void TerminalProgress::enableClock()
{
    PlainProgress::enableClock();
    if (!m_clock.isValid())
        m_clock.start();
}

void TerminalProgress::draw()
{
    m_output.rewrite(m_figuresShown ? text() : status());
    m_sinceDraw.start();
}

QString TerminalProgress::text() const
{
    const float size = imageSize();
    const float done = position();
    QString line = QStringLiteral("%1 %2/%3 %4%")
                       .arg(status())
                       .arg(static_cast<qint64>(done))
                       .arg(static_cast<qint64>(size))
                       .arg(size > 0 ? 100.0 * done / size : 0.0, 0, 'f', 1);
    const qint64 ms = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (ms < 1000)
        return line;
    line += QStringLiteral(" %1 B/s elapsed %2")
                .arg(static_cast<qint64>(1000.0 * done / ms))
                .arg(durationText(ms));
    // Milliseconds rather than whole seconds: the early estimates are then usable.
    const auto toGo = Clock::remaining(static_cast<qint32>(qMin<qint64>(ms, kMaxMs)), done, size);
    line +=
        QStringLiteral(" to go %1").arg(toGo ? durationText(*toGo) : Clock::unknownTime.toString());
    return line;
}

int TerminalProgress::percentStep() const
{
    const float size = imageSize();
    if (size <= 0)
        return 0;
    return static_cast<int>(100.0 * position() / size) / kPercentPerLine;
}
