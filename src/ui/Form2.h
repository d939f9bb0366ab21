#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class ProgressBar;

// The progress window. Its parts hold the dump's progress state; its clock turns
// that state into position, elapsed time and time to go once a second.
class Form2 final : public QWidget
{
    Q_OBJECT

public:
    explicit Form2(QWidget* parent = nullptr);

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
};
