// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

// The picture across the top of the main window. It is painted, not scaled: afresh for
// each device pixel ratio and resolution its window is shown at, and for its palette.
class Banner final : public QWidget
{
    Q_OBJECT

public:
    explicit Banner(QWidget* parent = nullptr);

    // The picture as it is shown now: for this widget's screen and palette.
    QImage picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    qreal m_scale = 0;
    qint64 m_paletteKey = 0;
};
