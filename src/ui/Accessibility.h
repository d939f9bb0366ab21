// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QProgressBar;
class QString;
class QWidget;

// What assistive technology (a screen reader through AT-SPI) is told about the windows,
// beyond what Qt finds out by itself. A part is marked before anything else touches its
// accessibility (a name, a description): Qt keeps the first interface it made for it.
namespace Accessibility {

// Exposes a top-level window as a frame, not as an anonymous pane.
void showAsFrame(QWidget* window);

// Exposes a painted part as a picture; its accessible name says what it shows.
void showAsPicture(QWidget* part);

// Keeps a part out of the tree: it holds state, or its text is read as part of another.
void hide(QWidget* part);

// Names an input by the caption a sighted user reads beside it, and ties the two.
void nameByCaption(QWidget* input, QLabel* caption);

// Reads a label that shows a value together with the caption standing before it.
void readWithCaption(QLabel* value, QLabel* caption);

// Reads a progress bar's value as a percentage, though the bar shows no text.
void readAsPercentage(QProgressBar* bar);

// Has a screen reader speak what a label shows now; called after each change of its
// text. Qt 6.4 tells a label's new name in a form Orca cannot speak (the object, not the
// text), and Orca passes over name changes of labels anyway; what it does speak at once
// is a notification that appears. So a notification inside the label, named as the
// label, appears anew: never painted, taking no clicks.
void announce(QLabel* label);

// The caption's text as a name: without the trailing " :" the windows put after it.
QString captionName(const QString& caption);

} // namespace Accessibility
