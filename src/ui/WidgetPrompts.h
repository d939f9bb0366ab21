// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

// Real message boxes and the real file-open dialog.
class WidgetPrompts final : public Prompts
{
public:
    Answer messageBox(const QString& text, MessageStyle style, const QString& title = {},
                      const QString& informative = {}) override;
    std::optional<QString> showOpen(const OpenDialogSettings& settings) override;
};
