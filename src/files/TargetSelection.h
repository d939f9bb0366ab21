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
    TargetSelection(Prompts& prompts, BinaryFiles& files, TextPart& targetField);

    // The work file's name when a target was chosen and its work file opened.
    std::optional<QString> chooseTarget();

    // The file dialog: it offers "ti92.rom" at first, then the last chosen target.
    const OpenDialogSettings& openDialog() const { return m_openDialog; }
    // The work file of the last chosen target.
    const QString& workFileName() const { return m_workFileName; }

    // Until a target is chosen the dialog offers "ti92.rom" in this folder.
    void offerFolder(const QString& folder);

    // A work file this selection created and no block reached is removed once it is
    // closed: at a new choice, and at the program's end. What went wrong, if anything.
    std::optional<QString> removeUnusedWorkFile();

private:
    enum class Pass { Again, Done, Opened };
    Pass runPass();
    Answer askReplace(const QString& target);
    void showFailureNotice(const QString& description);

    Prompts& m_prompts;
    BinaryFiles& m_files;
    TextPart& m_targetField;
    OpenDialogSettings m_openDialog{QStringLiteral("rom"), QStringLiteral("ti92.rom"),
                                    QStringLiteral("*.rom")};
    QString m_workFileName;
    QString m_createdWorkFile; // made empty by this selection; removed while still empty
    bool m_chosen = false;
};
