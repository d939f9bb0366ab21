#include "Form2.h"

#include "ProgressBar.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

Form2::Form2(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Connection"));
    ProgressBar2 = new ProgressBar(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    ProgressBar1 = new ProgressBar(this);
    Label5 = new QLabel(this);
    Label4 = new QLabel(this);
    Label3 = new QLabel(QStringLiteral("Time elapsed : "), this);
    ErrorText = new QLabel(QStringLiteral("ErrorText"), this);
    Label2 = new QLabel(this);
    Label1 = new QLabel(this);
    connect(Timer1, &QTimer::timeout, this, &Form2::Timer1_Timer);
}

void Form2::Timer1_Timer()
{
    ProgressBar2->setValue(ProgressBar2->Value() + 1);
    Label2->setText(QStringLiteral("%1/%2")
                        .arg(static_cast<qint64>(ProgressBar1->Value()))
                        .arg(static_cast<qint64>(ProgressBar1->Max())));
}

void Form2::closeEvent(QCloseEvent* event)
{
    event->accept();
    Q_EMIT terminated();
}
