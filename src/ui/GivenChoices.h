// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

#include <optional>

class Form1;
struct GuiCommand;

// Answers the first file dialog with the target given on the command line; everything
// else goes to the real boxes.
class GivenTargetPrompts final : public Prompts
{
public:
    GivenTargetPrompts(Prompts& boxes, const QString& target);

    Answer messageBox(const QString& text, MessageStyle style, const QString& title = {},
                      const QString& informative = {}) override;
    std::optional<QString> showOpen(const OpenDialogSettings& settings) override;

private:
    Prompts& m_boxes;
    std::optional<QString> m_target;
};

// Makes the choices given on the command line on the shown main window, the way a
// user makes them: the port joins the list and is chosen, the size row is chosen, and
// the target goes through the target field's own selection (with its questions).
void makeGivenChoices(Form1& form, const GuiCommand& command);
