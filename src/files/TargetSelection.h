// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

#include <QString>

#include <optional>

class BinaryFiles;

// The one-line field that shows the target name.
class TextPart
{
public:
    virtual ~TextPart() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// Choosing the target file and opening its work file.
class TargetSelection final
{
public:
    TargetSelection(Prompts& prompts, BinaryFiles& files, TextPart& text1);

    // The work file's name when a target was chosen and its work file opened.
    std::optional<QString> Text1_Click();

    // CommonDialog1: after a choice it offers the work file's name.
    const OpenDialogSettings& CommonDialog1() const { return m_commonDialog1; }

private:
    enum class Pass { Again, Done, Opened };
    Pass runPass();
    void showFailureNotice(const QString& description);

    Prompts& m_prompts;
    BinaryFiles& m_files;
    TextPart& m_text1;
    OpenDialogSettings m_commonDialog1{QStringLiteral("rom"), QStringLiteral("ti92.rom"),
                                       QStringLiteral("*.rom")};
};
