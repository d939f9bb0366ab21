#include "DumpCommand.h"

#include "BlockProtocol.h"
#include "CliChoices.h"
#include "CliOptions.h"
#include "CliSession.h"
#include "DumpDriver.h"
#include "ExitCodes.h"
#include "FileSystem.h"
#include "ImageReport.h"
#include "LatencyNotice.h"
#include "PlatformFailure.h"
#include "SignalEnd.h"
#include "WorkFileSetUp.h"

#include <QFileInfo>

namespace {

void fail(CliSession& session, const QString& message)
{
    session.output.line(QStringLiteral("brevin-cli: ") + message);
}

// A work file this run created and no block reached stands only in the next run's way.
void dropUnusedWorkFile(CliSession& session, const WorkFileSetUp& workFile)
{
    const QFileInfo info(workFile.name);
    if (!workFile.startedEmpty || !info.exists() || info.size() != 0)
        return;
    try {
        FileSystem::remove(workFile.name);
    } catch (const PlatformFailure& failure) {
        fail(session, workFile.name + QStringLiteral(": ") + failure.description());
    }
}

// Counts this run's blocks: earlier ones stay only where this run's agreed with them.
void tellWhatWasKept(CliSession& session, const QString& workFile, qint64 accepted)
{
    const qint64 held = QFileInfo(workFile).size() / BlockProtocol::kPayloadLength;
    if (held == 0)
        return;
    QString kept = QStringLiteral("the %1 blocks this run accepted").arg(accepted);
    if (accepted == 0)
        kept = QStringLiteral("its %1 earlier blocks; this run accepted none").arg(held);
    else if (held > accepted)
        kept += QStringLiteral(" and %1 earlier blocks after them, which this run's blocks matched")
                    .arg(held - accepted);
    fail(session,
         QStringLiteral("no image was written; the work file %1 keeps %2.").arg(workFile, kept));
}

} // namespace

int runDump(const CliOptions& options, bool interactive, bool live)
{
    CliSession session(interactive, live);
    noteSlowAdapter(session.port, session.output);
    const WorkFileSetUp workFile =
        setUpWorkFile(session.files, session.prompts, options.target, options.replace);
    if (workFile.exitCode != ExitCode::Success) {
        fail(session, workFile.message);
        return workFile.exitCode;
    }

    QString error;
    // Kept to the end: a late Ctrl-C must not kill a finished dump while it reports the image.
    auto signalEnd = SignalEnd::install(session.programEnd, ExitCode::Interrupted, error);
    if (!signalEnd) {
        session.files.closeAll();
        dropUnusedWorkFile(session, workFile);
        fail(session, QStringLiteral("cannot watch for Ctrl-C: ") + error);
        return ExitCode::PortOrFile;
    }
    CliChoices choices(options.port, options.sizeChoice, options.target, workFile.name);
    DumpDriver driver({session.port, session.files, session.prompts, session.pump,
                       session.programEnd, session.progress, choices});
    const DumpResult result = driver.Command1_Click();
    // Whatever way the dump ended, nothing stays open.
    session.programEnd.end(exitCodeFor(result));

    // An interruption ends with the code the signal handler gave the program's end.
    const int exitCode =
        result.end == DumpResult::End::Interrupted ? session.quitCode : exitCodeFor(result);
    if (exitCode != ExitCode::Success) {
        dropUnusedWorkFile(session, workFile);
        if (result.end == DumpResult::End::Interrupted)
            session.output.line(QStringLiteral("Interrupted."));
        if (result.end != DumpResult::End::CompletionFailed)
            tellWhatWasKept(session, workFile.name, result.acceptedBlocks);
        return exitCode;
    }
    if (const int code = reportImage(options.target, stdout, error); code != ExitCode::Success) {
        fail(session, error);
        return code;
    }
    return ExitCode::Success;
}
