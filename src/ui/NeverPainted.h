// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Keeps a part from ever painting while it stays in its place, visible and holding its
// text: at a fractional scale even a one-pixel box shows a sliver of its text.
void neverPaint(QWidget* part);
