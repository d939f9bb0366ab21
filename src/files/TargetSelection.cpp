// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/TargetSelection.h"

#include "about/SystemTexts.h"
#include "files/UsableTarget.h"
#include "files/WorkFile.h"
#include "files/WorkFileName.h"
#include "files/WorkFileNotes.h"
#include "platform/BinaryFiles.h"
#include "platform/PlatformFailure.h"

#include <QDir>

#include <utility>

// Takes the user from the file dialog to an open work file. chooseTarget repeats runPass until a
// pass opens a work file or ends without one; Cancel at the replace question brings the dialog
// back. The dialog settings and work-file names persist between passes and calls. The prompts,
// files and target field are held by reference, so they must outlive this object.
TargetSelection::TargetSelection(Prompts& prompts, BinaryFiles& files, TextPart& targetField)
    : m_prompts(prompts), m_files(files), m_targetField(targetField)
{
}

std::optional<QString> TargetSelection::chooseTarget()
{
    // A PlatformFailure ends the whole choice, not just the pass; the field and m_workFileName may
    // by then already name the new target.
    try {
        Pass pass = Pass::Again;
        while ((pass = runPass()) == Pass::Again) {
        }
        if (pass == Pass::Opened)
            return m_workFileName;
    } catch (const PlatformFailure& failure) {
        showFailureNotice(failure.description());
    }
    return std::nullopt;
}

void TargetSelection::offerFolder(const QString& folder)
{
    if (!m_chosen)
        m_openDialog.fileName = QDir(folder).filePath(QStringLiteral("ti92.rom"));
}

TargetSelection::Pass TargetSelection::runPass()
{
    const std::optional<QString> chosen = m_prompts.showOpen(m_openDialog);
    if (!chosen)
        return Pass::Done;
    if (const auto refusal = unusableTarget(*chosen)) {
        showFailureNotice(*refusal);
        return Pass::Done;
    }

    m_targetField.setText(*chosen);
    // The dialog offers the target again, never its work file: that is no name to choose.
    m_openDialog.fileName = *chosen;
    m_chosen = true;
    m_workFileName = workFileNameFor(*chosen);
    // An earlier choice's work file must not take this target's blocks, nor be deleted
    // in its place: from here the open work file, if any, is this name's.
    m_files.close(FileRole::Work);
    // This must follow the close, since removal is skipped while a work file is open, and precede
    // startWorkFile, so that choosing the same target again does not ask about our own empty
    // leftover.
    if (const auto failure = removeUnusedWorkFile())
        showFailureNotice(*failure);

    const QString target = m_targetField.text();
    bool asked = false; // the question tells of an existing image too
    const WorkFileStart start = startWorkFile(m_files, m_workFileName, [&] {
        asked = true;
        return askReplace(target);
    });
    if (start == WorkFileStart::Cancelled)
        return Pass::Again;
    // A kept earlier work file is not recorded here, so removeUnusedWorkFile leaves it alone.
    if (start == WorkFileStart::Fresh)
        m_createdWorkFile = m_workFileName;
    if (!asked) {
        if (const auto note = imageReplacedNote(target))
            m_prompts.messageBox(*note, MessageStyle::Information);
    }
    return Pass::Opened;
}

Answer TargetSelection::askReplace(const QString& target)
{
    QString details = replaceDetails(m_workFileName);
    if (const auto note = imageReplacedNote(target))
        details += QStringLiteral("\n\n") + *note;
    return m_prompts.messageBox(SystemText::replaceQuestion(target),
                                MessageStyle::YesNoCancelQuestion, {}, details);
}

std::optional<QString> TargetSelection::removeUnusedWorkFile()
{
    if (m_createdWorkFile.isEmpty() || m_files.isOpen(FileRole::Work))
        return std::nullopt;
    // The exchange forgets the name before the removal runs, so a failed removal is reported once
    // and not tried again.
    return ::removeUnusedWorkFile(std::exchange(m_createdWorkFile, QString()));
}

void TargetSelection::showFailureNotice(const QString& description)
{
    m_prompts.messageBox(description, MessageStyle::Exclamation);
}
