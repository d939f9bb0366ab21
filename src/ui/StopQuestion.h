// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpWatcher.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class ProgramEnd;
class DumpState;
class QWidget;

// A close of either window once blocks flow would throw the transfer away: the
// calculator always starts again from its first block. So the close is held back and
// a question asked instead. The question does not block: the dump goes on under it,
// since the calculator waits for each checksum. "Stop" ends the program as a close
// always has; before the first block and once the dump is over, a close ends it at once.
class StopQuestion final : public QObject, public DumpWatcher
{
    Q_OBJECT

public:
    StopQuestion(const DumpState& dumpState, ProgramEnd& programEnd);
    ~StopQuestion() override;

    void watch(QWidget& window); // its closes are asked about while blocks flow

    void blocksFlowing() override;
    void dumpEnded(const DumpResult& result) override;

    QMessageBox* openQuestion() const { return m_box; } // none when no question is open

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ask(QWidget& window);

    const DumpState& m_dumpState;
    ProgramEnd& m_programEnd;
    bool m_blocksFlowing = false;
    QPointer<QMessageBox> m_box;
};
