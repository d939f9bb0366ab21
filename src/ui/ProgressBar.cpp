// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <cmath>

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    sync();
}

void ProgressBar::setMin(float min)
{
    m_min = min;
    sync();
}

void ProgressBar::setMax(float max)
{
    m_max = max;
    sync();
}

void ProgressBar::setValue(float value)
{
    m_value = value;
    const int shown = shownValue();
    // A dump moves the bar by a few bytes of a megabyte-wide range at every block;
    // Qt's bar answers each value with a signal, an accessibility event and a style
    // query. It is handed only values that move it by a pixel, and its ends. What it
    // holds is kept here too: asking the bar at every block costs calls into the
    // toolkit on a cold cache.
    const double perPixel = (static_cast<double>(m_max) - m_min) / qMax(1, width());
    if (std::abs(shown - m_shown) >= perPixel || shown == lowest() || shown == highest())
        showValue(shown);
}

// The bar's box may reach past its window's edge (the progress bar stands one pixel
// below the window's bottom at 96 dpi, more at others); the bar is drawn whole inside
// what the window shows of the box, frame included.
void ProgressBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    if (const QWidget* window = parentWidget())
        option.rect &= QRect(mapFrom(window, QPoint(0, 0)), window->size());
    if (m_line) {
        const QColor text = option.palette.color(QPalette::WindowText);
        const QColor ground = option.palette.color(QPalette::Window);
        painter.fillRect(option.rect, QColor((text.red() + ground.red()) / 2,
                                             (text.green() + ground.green()) / 2,
                                             (text.blue() + ground.blue()) / 2));
        return;
    }
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

void ProgressBar::sync()
{
    setRange(lowest(), highest());
    showValue(shownValue());
}

void ProgressBar::showValue(int value)
{
    QProgressBar::setValue(value);
    m_shown = QProgressBar::value();
    // Qt's bar repaints itself only once the value has moved by a style's chunk
    // (9 px), which leaves it empty through the first 3 % of a dump. Every value it is
    // handed here moves it by a pixel, so it is painted at the next pass of the events.
    update();
}

int ProgressBar::shownValue() const
{
    return static_cast<int>(qBound(m_min, m_value, qMax(m_min, m_max)));
}

int ProgressBar::lowest() const
{
    return static_cast<int>(m_min);
}

int ProgressBar::highest() const
{
    return static_cast<int>(qMax(m_min, m_max));
}
