#include "TargetSelection.h"

#include "BinaryFiles.h"
#include "FileSystem.h"
#include "PlatformFailure.h"
#include "UsableTarget.h"
#include "WorkFileName.h"

namespace {
constexpr int kWorkFile = 1;
}

void openWorkFile(BinaryFiles& files, const QString& name)
{
    files.openRewriting(kWorkFile, name);
    files.put(kWorkFile, 1, {});
}

TargetSelection::TargetSelection(Prompts& prompts, BinaryFiles& files, TextPart& text1)
    : m_prompts(prompts), m_files(files), m_text1(text1)
{
}

void TargetSelection::Text1_Click()
{
    try {
        while (runPass() == Pass::Again) {
        }
    } catch (const PlatformFailure& failure) {
        showFailureNotice(failure.description());
    }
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
    m_files.close(kWorkFile);

    int answer = 0;
    if (!FileSystem::lookUp(workName).isEmpty()) {
        answer = m_prompts.messageBox(QStringLiteral("Replace existing file - ") + m_text1.text() +
                                          QStringLiteral("?"),
                                      MessageStyle::YesNoCancelQuestion);
    }
    if (answer == Answer::Cancel)
        return Pass::Again;
    if (answer == Answer::Yes)
        FileSystem::remove(workName);

    openWorkFile(m_files, workName);
    return Pass::Done;
}

void TargetSelection::showFailureNotice(const QString& description)
{
    m_prompts.messageBox(description, MessageStyle::Exclamation);
}
