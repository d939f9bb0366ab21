#include "TargetSelection.h"

#include "BinaryFiles.h"
#include "FileSystem.h"
#include "PlatformFailure.h"
#include "WorkFileName.h"

namespace {
constexpr int kWorkFile = 1;
}

void openWorkFile(BinaryFiles& files, const QString& name)
{
    files.open(kWorkFile, name);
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
    if (const auto refusal = targetRefusal(*chosen)) {
        showFailureNotice(*refusal);
        return Pass::Done;
    }

    m_text1.setText(*chosen);
    m_commonDialog1.fileName = workFileNameFor(*chosen);
    const QString& workName = m_commonDialog1.fileName;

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

    // A second choice replaces the work file of an earlier one.
    m_files.close(kWorkFile);
    openWorkFile(m_files, workName);
    return Pass::Done;
}

void TargetSelection::showFailureNotice(const QString& description)
{
    m_prompts.messageBox(description, MessageStyle::Exclamation);
}
