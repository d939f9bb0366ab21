// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GivenChoices.h"

#include "ui/Form1.h"
#include "ui/GuiOptions.h"

#include <QListWidget>

#include <utility>

// Feeds command-line choices through the controls a user would operate: makeGivenChoices ends in
// the target field's click, and the file dialog that click asks for is answered with the stored
// path.
GivenTargetPrompts::GivenTargetPrompts(Prompts& boxes, const QString& target) : m_boxes(boxes)
{
    if (!target.isEmpty())
        m_target = target;
}

Answer GivenTargetPrompts::messageBox(const QString& text, MessageStyle style, const QString& title,
                                      const QString& informative)
{
    return m_boxes.messageBox(text, style, title, informative);
}

std::optional<QString> GivenTargetPrompts::showOpen(const OpenDialogSettings& settings)
{
    if (!m_target)
        return m_boxes.showOpen(settings);
    // The exchange empties m_target, so a second request opens the real dialog.
    return std::exchange(m_target, std::nullopt);
}

void makeGivenChoices(Form1& form, const GuiCommand& command)
{
    if (!command.port.isEmpty())
        form.cboPort->chooseDevice(command.port);
    // Row 0 is a valid size; only -1 means none given.
    if (command.sizeRow >= 0)
        form.List1->setCurrentRow(command.sizeRow);
    if (!command.target.isEmpty())
        form.Text1_Click();
}
