// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Message box styles and answers by their established numbers.
namespace MessageStyle {
constexpr int Plain = 0;                // OK, no icon
constexpr int YesNoCancelQuestion = 35; // Yes, No, Cancel, question icon, Yes default
constexpr int Exclamation = 48;         // OK, exclamation icon
constexpr int Information = 64;         // OK, information icon
} // namespace MessageStyle

namespace Answer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace Answer

// Stored settings of the file-open dialog; fileName is both what it offers and,
// after a choice, what was chosen.
struct OpenDialogSettings
{
    QString defaultExt;
    QString fileName;
    QString filter;
};

// The modal questions the program asks. The program shows real boxes; tests answer
// them with a scripted responder.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // A box without a title of its own carries the application's title. The informative
    // text stands below the text and says more (a link in it opens what it names).
    virtual int messageBox(const QString& text, int style, const QString& title = {},
                           const QString& informative = {}) = 0;
    // The chosen file's full name, or nothing when the user cancelled.
    virtual std::optional<QString> showOpen(const OpenDialogSettings& settings) = 0;
};
