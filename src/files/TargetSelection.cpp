// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/TargetSelection.h"

#include "about/SystemTexts.h"
#include "files/DumpFiles.h"
#include "files/UsableTarget.h"
#include "files/WorkFile.h"
#include "files/WorkFileName.h"
#include "platform/BinaryFiles.h"
#include "platform/PlatformFailure.h"

TargetSelection::TargetSelection(Prompts& prompts, BinaryFiles& files, TextPart& text1)
    : m_prompts(prompts), m_files(files), m_text1(text1)
{
}

std::optional<QString> TargetSelection::Text1_Click()
{
    try {
        Pass pass = Pass::Again;
        while ((pass = runPass()) == Pass::Again) {
        }
        if (pass == Pass::Opened)
            return m_commonDialog1.fileName;
    } catch (const PlatformFailure& failure) {
        showFailureNotice(failure.description());
    }
    return std::nullopt;
}

TargetSelection::Pass TargetSelection::runPass()
{
    const std::optional<QString> chosen = m_prompts.showOpen(m_commonDialog1);
    if (!chosen)
        return Pass::Done;
    if (const auto refusal = unusableTarget(*chosen)) {
        showFailureNotice(*refusal);
        return Pass::Done;
    }

    m_text1.setText(*chosen);
    m_commonDialog1.fileName = workFileNameFor(*chosen);
    const QString& workName = m_commonDialog1.fileName;
    // An earlier choice's work file must not take this target's blocks, nor be deleted
    // in its place: from here the open work file, if any, is this name's.
    m_files.close(DumpFiles::kWorkFile);

    const WorkFileStart start = startWorkFile(m_files, workName, [this] {
        return m_prompts.messageBox(SystemText::replaceQuestion(m_text1.text()),
                                    MessageStyle::YesNoCancelQuestion);
    });
    return start == WorkFileStart::Cancelled ? Pass::Again : Pass::Opened;
}

void TargetSelection::showFailureNotice(const QString& description)
{
    m_prompts.messageBox(description, MessageStyle::Exclamation);
}
