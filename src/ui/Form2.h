// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpState.h"

#include <QWidget>

class QLabel;
class QTimer;
class ProgressBar;

// The progress window: it shows a dump's state in its parts as the state changes, and
// its clock counts the state's elapsed seconds and shows position, elapsed time and
// time to go once a second.
class Form2 final : public QWidget, private DumpStateView
{
    Q_OBJECT

public:
    explicit Form2(DumpState& state, QWidget* parent = nullptr);
    ~Form2() override;

    ProgressBar* ProgressBar2 = nullptr;
    QTimer* Timer1 = nullptr;
    ProgressBar* ProgressBar1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* ErrorText = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;

    void Timer1_Timer();
    void Form_Terminate(); // the window is torn down: the program ends

Q_SIGNALS:
    void terminated(); // the window was closed: the program ends

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showFigures(); // position, elapsed time and time to go, as the clock sees them
    void positionChanged() override;
    void imageSizeChanged() override;
    void elapsedChanged() override;
    void statusChanged() override;
    void errorTextChanged() override;
    void clockStarted() override;
    void clockStopped() override;
    void shown() override;

    DumpState& m_state;
};
