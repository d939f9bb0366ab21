/*
 * Turns a target name into an open work file, or into an exit code and a message. setUpWorkFile
 * derives the name, looks for an existing file, and lets the caller's flag or the answer from
 * replaceAnswer decide its fate before anything is removed or opened. A PlatformFailure from any
 * of these steps ends up in the result, so callers must check exitCode.
 */
#include "WorkFileSetUp.h"

#include "ExitCodes.h"
#include "FileSystem.h"
#include "PlatformFailure.h"
#include "Prompts.h"
#include "TargetSelection.h"
#include "WorkFileName.h"

namespace {

int replaceAnswer(Prompts& prompts, const QString& target)
{
    return prompts.messageBox(QStringLiteral("Replace existing file - ") + target +
                                  QStringLiteral("?"),
                              MessageStyle::YesNoCancelQuestion);
}

} // namespace

WorkFileSetUp setUpWorkFile(BinaryFiles& files, Prompts& prompts, const QString& target,
                            bool replace)
{
    WorkFileSetUp result;
    result.name = workFileNameFor(target);
    try {
        const bool exists = !FileSystem::lookUp(result.name).isEmpty();
        if (exists && !replace) {
            const int answer = replaceAnswer(prompts, target);
            // TerminalPrompts also answers Cancel when it is not interactive, so such a run stops
            // here.
            if (answer == Answer::Cancel) {
                result.exitCode = ExitCode::Usage;
                result.message =
                    QStringLiteral("The work file %1 exists. Give --replace to start afresh, or "
                                   "unpack it with --from-work if it is complete.")
                        .arg(result.name);
                return result;
            }
            replace = answer == Answer::Yes;
        }
        if (exists && replace)
            FileSystem::remove(result.name);
        openWorkFile(files, result.name);
        // After No, exists is true and replace false, which gives false.
        result.startedEmpty = !exists || replace;
    } catch (const PlatformFailure& failure) {
        result.exitCode = ExitCode::PortOrFile;
        result.message = result.name + QStringLiteral(": ") + failure.description();
    }
    return result;
}
