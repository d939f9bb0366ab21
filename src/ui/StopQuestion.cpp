// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StopQuestion.h"

#include "dump/DumpState.h"
#include "platform/ProgramEnd.h"

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace {

// Holds back a window's close while a dump is transferring and asks whether to stop it.
// blocksFlowing and dumpEnded switch a flag that the event filter reads on a close; while it is
// set and the program has not ended, the close is ignored and ask opens a box. The answer arrives
// later through buttonClicked and reaches ProgramEnd only for the stop button. ask, dumpEnded and
// the destructor share the box pointer, so at most one question is open.
QString questionText(float position, float imageSize)
{
    // Rounded down, so 100 shows only once position reaches imageSize: 999 of 1000 gives 99.9 and
    // shows 99. A size of zero gives 0 instead of a division by zero.
    const int percent =
        imageSize > 0 ? static_cast<int>(std::floor(100.0 * position / imageSize)) : 0;
    return QStringLiteral("The dump is %1 % done. Stopping it now throws this transfer away: "
                          "it cannot be resumed, and the next dump starts again from the "
                          "calculator's first block.\n\nStop the dump?")
        .arg(percent);
}

} // namespace

StopQuestion::StopQuestion(const DumpState& dumpState, ProgramEnd& programEnd)
    : m_dumpState(dumpState), m_programEnd(programEnd)
{
}

StopQuestion::~StopQuestion()
{
    delete m_box;
}

void StopQuestion::watch(QWidget& window)
{
    window.installEventFilter(this);
}

void StopQuestion::blocksFlowing()
{
    m_blocksFlowing = true;
}

void StopQuestion::dumpEnded(const DumpResult&)
{
    m_blocksFlowing = false;
    // Whatever the answer would have been, there is nothing left to stop.
    if (m_box)
        m_box->deleteLater();
    // deleteLater leaves the box alive until the event loop runs again, so the pointer is emptied
    // here for openQuestion to report none at once.
    m_box.clear();
}

bool StopQuestion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || !m_blocksFlowing || m_programEnd.hasEnded())
        return QObject::eventFilter(watched, event);
    event->ignore();
    ask(*static_cast<QWidget*>(watched));
    return true;
}

void StopQuestion::ask(QWidget& window)
{
    if (m_box) {
        m_box->raise();
        m_box->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Stop the dump?"),
                                questionText(m_dumpState.position(), m_dumpState.imageSize()),
                                QMessageBox::NoButton, &window);
    box->setObjectName(QStringLiteral("stopQuestion"));
    // The box deletes itself once answered and the QPointer turns null, so the next close asks
    // afresh with the current percentage.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* stop =
        box->addButton(QStringLiteral("Stop the Dump"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep Dumping"), QMessageBox::RejectRole);
    // A stray Enter must not throw an hour away.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    QObject::connect(box, &QMessageBox::buttonClicked, this,
                     [this, stop](QAbstractButton* pressed) {
                         if (pressed == stop)
                             m_programEnd.end();
                     });
    m_box = box;
    // Not exec(): a nested loop here would hold the dump until the answer.
    box->open();
}
