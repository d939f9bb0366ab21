// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QWidget>

// Window layouts are given in twips: 1440 to the inch, so 15 to a pixel at 96 dpi.
namespace Twips {

inline int toPixels(int twips, qreal dotsPerInch)
{
    return qRound(twips * dotsPerInch / 1440.0);
}

inline QRect toPixels(int left, int top, int width, int height, qreal dotsPerInch)
{
    return {toPixels(left, dotsPerInch), toPixels(top, dotsPerInch), toPixels(width, dotsPerInch),
            toPixels(height, dotsPerInch)};
}

// Places a part at a rectangle given in twips, scaled to the widget's screen.
inline void place(QWidget* part, int left, int top, int width, int height)
{
    part->setGeometry(toPixels(left, top, width, height, part->logicalDpiY()));
}

} // namespace Twips
