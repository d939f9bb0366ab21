#include "ProgressBar.h"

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
    QProgressBar::setValue(static_cast<int>(qBound(m_min, m_value, m_max)));
}

void ProgressBar::sync()
{
    setRange(static_cast<int>(m_min), static_cast<int>(qMax(m_min, m_max)));
    QProgressBar::setValue(static_cast<int>(qBound(m_min, m_value, qMax(m_min, m_max))));
}
