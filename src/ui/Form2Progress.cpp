/*
 * Passes a dump's progress to the window's widgets and reads it back from them, so what the bars
 * and labels hold is the state itself. The window is made by whichever call comes first and reused
 * afterwards; making it does not show it, which is left to show().
 */
#include "ui/Form2Progress.h"

#include "ui/Form2.h"
#include "ui/ProgressBar.h"

#include <QLabel>
#include <QTimer>

Form2Progress::Form2Progress(Create create) : m_create(std::move(create)) {}

Form2Progress::~Form2Progress() = default;

Form2& Form2Progress::form()
{
    return std::as_const(*this).form();
}

Form2& Form2Progress::form() const
{
    // Runs in const getters too, so reading a figure can create the window.
    if (!m_form)
        m_form = m_create();
    return *m_form;
}

float Form2Progress::position() const
{
    return form().ProgressBar1->Value();
}

void Form2Progress::setPosition(float value)
{
    form().ProgressBar1->setValue(value);
}

float Form2Progress::imageSize() const
{
    return form().ProgressBar1->Max();
}

void Form2Progress::setImageSize(float size)
{
    form().ProgressBar1->setMax(size);
}

void Form2Progress::setPositionMin(float min)
{
    form().ProgressBar1->setMin(min);
}

void Form2Progress::setElapsedMax(float max)
{
    form().ProgressBar2->setMax(max);
}

void Form2Progress::setElapsed(float seconds)
{
    form().ProgressBar2->setValue(seconds);
}

QString Form2Progress::errorText() const
{
    return form().ErrorText->text();
}

void Form2Progress::setErrorText(const QString& text)
{
    form().ErrorText->setText(text);
}

void Form2Progress::setStatus(const QString& text)
{
    form().Label1->setText(text);
}

void Form2Progress::enableClock()
{
    // Form2's constructor has set the interval to 1000 ms and connected the timeout, so starting
    // the timer is enough.
    QTimer* clock = form().Timer1;
    if (!clock->isActive()) // restarting would reset its one-second rhythm
        clock->start();
}

void Form2Progress::show()
{
    form().show();
}
