// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalProgress.h"

#include "cli/TerminalOutput.h"
#include "dump/ProgressTexts.h"

#include <chrono>
#include <limits>

namespace {

// Shows a dump's progress from the DumpState it watches. On a live terminal one line is rewritten
// in place, normally no oftener than every 200 ms; elsewhere a new line is printed when a further
// 5 percent step is reached. A new status starts afresh: it stands alone until a position above
// zero arrives, and from then on text() adds the figures, the rate and the estimate.
constexpr qint64 kDrawEveryMs = 200;
constexpr int kPercentPerLine = 5;
// The estimate takes its milliseconds as 32 bits, so an elapsed time past about 24.8 days is held
// here instead of overflowing.
constexpr qint64 kMaxMs = std::numeric_limits<qint32>::max();

QString durationText(qint64 milliseconds)
{
    return ProgressTexts::longElapsedText(milliseconds / 1000);
}

} // namespace

TerminalProgress::TerminalProgress(TerminalOutput& output, DumpState& state)
    : m_output(output), m_state(state)
{
    m_state.addView(*this);
}

TerminalProgress::~TerminalProgress()
{
    // The state calls its views by reference: it has to outlive this object, and a view left
    // registered would be called after its end.
    m_state.removeView(*this);
}

void TerminalProgress::positionChanged()
{
    const float value = m_state.position();
    if (value <= 0) // reset before anything arrived; the status alone says enough
        return;
    const bool firstForStatus = !m_figuresShown;
    m_figuresShown = true;
    if (m_output.isLive()) {
        // Two cases skip the wait: the first figures of a status, and the full size, without which
        // the line could stop short of 100%.
        if (firstForStatus || m_sinceDraw.hasExpired(kDrawEveryMs) || value >= m_state.imageSize())
            draw();
    } else if (const int step = percentStep(); step > m_lastStep) {
        m_lastStep = step;
        m_output.line(text());
    }
}

void TerminalProgress::imageSizeChanged()
{
    // Another whole: the lines go on from where the position now stands in it.
    m_lastStep = percentStep();
}

void TerminalProgress::romNoteChanged()
{
    if (!m_state.romNote().isEmpty())
        m_output.line(m_state.romNote());
}

void TerminalProgress::statusChanged()
{
    const QString& text = m_state.status();
    // The same status announced again must not clear the figures or the step, or a step already
    // printed would come out twice.
    if (text == m_shownStatus)
        return;
    m_shownStatus = text;
    // The position still belongs to the previous status until the dump sets it anew.
    m_figuresShown = false;
    m_lastStep = 0;
    if (m_output.isLive())
        draw();
    else
        m_output.line(text);
}

void TerminalProgress::draw()
{
    m_output.rewrite(m_figuresShown ? text() : m_shownStatus);
    m_sinceDraw.start();
}

QString TerminalProgress::text() const
{
    const float size = m_state.imageSize();
    const float done = m_state.position();
    QString line = QStringLiteral("%1 %2/%3 %4%")
                       .arg(m_shownStatus)
                       .arg(static_cast<qint64>(done))
                       .arg(static_cast<qint64>(size))
                       .arg(size > 0 ? 100.0 * done / size : 0.0, 0, 'f', 1);
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          m_state.clockTime(DumpState::Clock::now()))
                          .count();
    // Under a second the rate would rest on too little, and at 0 ms it would divide by zero.
    // Later, 65536 bytes after 32000 ms give 2048 B/s.
    if (ms < 1000)
        return line;
    line += QStringLiteral(" %1 B/s elapsed %2")
                .arg(static_cast<qint64>(1000.0 * done / ms))
                .arg(durationText(ms));
    // Milliseconds rather than whole seconds: the early estimates are then usable.
    const auto toGo =
        ProgressTexts::remaining(static_cast<qint32>(qMin<qint64>(ms, kMaxMs)), done, size);
    line += QStringLiteral(" to go %1")
                .arg(toGo ? durationText(*toGo) : ProgressTexts::unknownTime.toString());
    return line;
}

int TerminalProgress::percentStep() const
{
    const float size = m_state.imageSize();
    if (size <= 0)
        return 0;
    // Cut to whole percent, then to steps: 37.9% becomes 37 and then 7, the step that began at
    // 35%.
    return static_cast<int>(100.0 * m_state.position() / size) / kPercentPerLine;
}
