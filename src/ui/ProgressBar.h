// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProgressBar>

// A progress bar whose bounds and value are single-precision numbers, as the dump
// keeps them; every value it holds is a whole number below 2^24. Value() is exact; the
// bar on screen trails it by less than a pixel once pending events have been handled.
class ProgressBar final : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    float Min() const { return m_min; }
    float Max() const { return m_max; }
    float Value() const { return m_value; }
    void setMin(float min);
    void setMax(float max);
    void setValue(float value);

    // Drawn as a plain line, half way between the window's text and its ground, which
    // shows in light and dark themes alike: a style's frame is lost at two pixels wide.
    void drawAsLine() { m_line = true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void showValue(int value); // hands Qt's bar a value and has it painted
    int shownValue() const;    // the value held, within the bounds
    int lowest() const;        // the bounds as Qt's bar holds them
    int highest() const;

    float m_min = 0;
    float m_max = 100;
    float m_value = 0;
    int m_shown = 0; // what Qt's bar holds
    bool m_line = false;
};
