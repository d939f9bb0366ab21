// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpState.h"

#include <QElapsedTimer>

class TerminalOutput;

// A dump's state shown on stderr: on a terminal one live line, redrawn at most a few
// times a second; otherwise a plain line at each status change and every few percent.
// The checks cost a clock read per block.
class TerminalProgress final : private DumpStateView
{
public:
    TerminalProgress(TerminalOutput& output, DumpState& state);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

private:
    void positionChanged() override;
    void imageSizeChanged() override;
    void statusChanged() override;
    void romNoteChanged() override;

    void draw();
    QString text() const;
    int percentStep() const;

    TerminalOutput& m_output;
    DumpState& m_state;
    QString m_shownStatus;
    QElapsedTimer m_sinceDraw;
    bool m_figuresShown = false; // the position belongs to the current status
    int m_lastStep = 0;
};
