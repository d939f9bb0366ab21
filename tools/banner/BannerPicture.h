#pragma once

#include <QImage>

// The banner across the top of the main window: the program's name, a calculator
// and the link cable, 328 x 91 pixels in 24-bit colour.
QImage paintBanner();
