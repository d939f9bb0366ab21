// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// How a message box looks and which buttons it offers.
enum class MessageStyle {
    Plain,               // OK, no icon
    YesNoCancelQuestion, // Yes, No, Cancel, question icon, Yes default
    Exclamation,         // OK, exclamation icon
    Information,         // OK, information icon
};

// The button a message box was closed with.
enum class Answer { Ok, Cancel, Yes, No };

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
    virtual Answer messageBox(const QString& text, MessageStyle style, const QString& title = {},
                              const QString& informative = {}) = 0;
    // The chosen file's full name, or nothing when the user cancelled.
    virtual std::optional<QString> showOpen(const OpenDialogSettings& settings) = 0;
};
