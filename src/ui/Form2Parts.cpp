/*
 * Keeps a dump's figures in the progress window's own widgets, with no second copy: position and
 * image size are the value and maximum of ProgressBar1, elapsed seconds the value of ProgressBar2.
 * Every access goes through form(), so even a getter makes the window if there is none yet.
 */
#include "Form2Parts.h"

#include "Form2.h"
#include "ProgressBar.h"

#include <QLabel>
#include <QTimer>

Form2Parts::Form2Parts(Create create) : m_create(std::move(create)) {}

Form2Parts::~Form2Parts() = default;

Form2& Form2Parts::form()
{
    // The const overload does the work; without as_const this call would recurse endlessly.
    return std::as_const(*this).form();
}

Form2& Form2Parts::form() const
{
    // m_create must yield a window, as the result is dereferenced at once.
    if (!m_form)
        m_form = m_create();
    return *m_form;
}

float Form2Parts::position() const
{
    return form().ProgressBar1->Value();
}

void Form2Parts::setPosition(float value)
{
    form().ProgressBar1->setValue(value);
}

float Form2Parts::imageSize() const
{
    return form().ProgressBar1->Max();
}

void Form2Parts::setImageSize(float size)
{
    form().ProgressBar1->setMax(size);
}

void Form2Parts::setPositionMin(float min)
{
    form().ProgressBar1->setMin(min);
}

void Form2Parts::setElapsedMax(float max)
{
    form().ProgressBar2->setMax(max);
}

void Form2Parts::setElapsed(float seconds)
{
    form().ProgressBar2->setValue(seconds);
}

QString Form2Parts::errorText() const
{
    return form().ErrorText->text();
}

void Form2Parts::setErrorText(const QString& text)
{
    form().ErrorText->setText(text);
}

void Form2Parts::setStatus(const QString& text)
{
    form().Label1->setText(text);
}

void Form2Parts::enableClock()
{
    QTimer* clock = form().Timer1;
    if (!clock->isActive()) // restarting would reset its one-second rhythm
        clock->start();
}

void Form2Parts::show()
{
    form().show();
}
