#pragma once

#include <QImage>

class QPainter;

// The banner across the top of the main window: the program's name, a calculator
// and the link cable, 328 x 91 pixels in 24-bit colour.
QImage paintBanner();

// The program's icon, the banner's calculator and cable on a rounded tile, painted on a
// canvas of 256 x 256 units; scale the painter for other sizes.
constexpr int kIconCanvas = 256;
void paintIcon(QPainter& painter);
