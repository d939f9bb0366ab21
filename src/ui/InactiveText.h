// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Some themes dim the text of a window that is not active: Adwaita-Dark down to 3.5:1
// against its ground, too faint to read for an hour behind the progress window. The
// window keeps its active text colours when inactive, through every later change of the
// application's palette.
void keepTextWhenInactive(QWidget* window);
