#pragma once

#include "dump/ProgressState.h"

#include <QElapsedTimer>

class TerminalOutput;

// The dump's progress state shown on stderr: on a terminal one live line, redrawn at
// most a few times a second; otherwise a plain line at each status change and every
// few percent. The checks cost a clock read per block.
class TerminalProgress final : public PlainProgress
{
public:
    explicit TerminalProgress(TerminalOutput& output) : m_output(output) {}

    void setPosition(float value) override;
    void setElapsed(float seconds) override;
    void setStatus(const QString& text) override;
    void enableClock() override;

private:
    void draw();
    QString text() const;
    int percentStep() const;

    TerminalOutput& m_output;
    QElapsedTimer m_clock; // from the first header; restarted when unpacking starts
    QElapsedTimer m_sinceDraw;
    bool m_figuresShown = false; // the position belongs to the current status
    int m_lastStep = 0;
};
