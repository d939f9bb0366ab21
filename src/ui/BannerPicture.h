// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

class QPainter;
class QPalette;

// The banner across the top of the main window: the program's name, a calculator
// and the link cable, 328 x 91 pixels in 24-bit colour at 96 dpi.
constexpr QSize kBannerSize(328, 91);

// What the banner says, for those who cannot see it.
QString bannerText();

// Painted at a scale (kBannerSize times the scale in pixels: the screen's device pixel
// ratio times its dots per inch over 96) and for the palette of the window it stands in:
// its left part, under the window's captions, is light where the window's text is dark
// and dark where the text is light.
QImage paintBanner(const QPalette& palette, qreal scale = 1);

// The program's icon, the banner's calculator and cable on a rounded tile, painted on a
// canvas of 256 x 256 units; scale the painter for other sizes.
constexpr int kIconCanvas = 256;
void paintIcon(QPainter& painter);
