// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DumpCommand.h"

#include "about/SystemTexts.h"
#include "cli/CliChoices.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ImageCheck.h"
#include "cli/ImageReport.h"
#include "cli/InterruptSignals.h"
#include "cli/KeepAwake.h"
#include "cli/LatencyNotice.h"
#include "dump/BlockProtocol.h"
#include "dump/DumpDriver.h"
#include "files/DumpFiles.h"
#include "files/WorkFile.h"
#include "files/WorkFileName.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFailure.h"
#include "platform/SerialControl.h"

#include <QFileInfo>

#include <utility>

namespace {

// The target's work file, opened as file 1.
struct OpenedWorkFile
{
    QString name;
    CliOutcome outcome;
    bool startedEmpty = false;    // created or replaced, so no earlier blocks are in it
    bool replaceOnceOpen = false; // --replace met a work file, which goes once the port is open
};

// An existing work file is replaced when replace is given, otherwise the replace
// question decides; off a terminal it is answered Cancel, and nothing is done.
OpenedWorkFile openWorkFileOf(CliSession& session, const QString& target, bool replace)
{
    OpenedWorkFile workFile{workFileNameFor(target), {}};
    try {
        const WorkFileStart start = startWorkFile(session.files, workFile.name, [&] {
            if (!replace)
                return session.prompts.messageBox(SystemText::replaceQuestion(target),
                                                  MessageStyle::YesNoCancelQuestion);
            // Kept as it is until the port is open: a mistyped port must not cost a
            // complete work file. A link holds no blocks and is never opened; it goes now.
            if (QFileInfo(workFile.name).isSymLink())
                return int(Answer::Yes);
            workFile.replaceOnceOpen = true;
            return int(Answer::No);
        });
        if (start == WorkFileStart::Cancelled)
            workFile.outcome = CliOutcome::failure(
                ExitCode::Usage, QStringLiteral("The work file %1 exists. Give --replace to start "
                                                "afresh, or unpack it with --from-work if it is "
                                                "complete.")
                                     .arg(workFile.name));
        workFile.startedEmpty = start == WorkFileStart::Fresh;
    } catch (const PlatformFailure& failure) {
        workFile.outcome = CliOutcome::failure(
            ExitCode::PortOrFile, workFile.name + QStringLiteral(": ") + failure.description());
    }
    return workFile;
}

// A work file this run created and no block reached stands only in the next run's way.
// Says why when it stays.
QString dropUnusedWorkFile(const OpenedWorkFile& workFile)
{
    const QFileInfo info(workFile.name);
    if (!workFile.startedEmpty || !info.exists() || info.size() != 0)
        return {};
    try {
        FileSystem::remove(workFile.name);
    } catch (const PlatformFailure& failure) {
        return workFile.name + QStringLiteral(": ") + failure.description();
    }
    return {};
}

// Counts this run's blocks: earlier ones stay only where this run's agreed with them.
QString whatWasKept(const QString& workFile, qint64 accepted)
{
    const qint64 held = QFileInfo(workFile).size() / BlockProtocol::kPayloadLength;
    if (held == 0)
        return {};
    QString kept = QStringLiteral("the %1 blocks this run accepted").arg(accepted);
    if (held < accepted) // the last ones could not be written
        kept = QStringLiteral("the first %1 of the %2 blocks this run accepted")
                   .arg(held)
                   .arg(accepted);
    else if (accepted == 0)
        kept = QStringLiteral("its %1 earlier blocks; this run accepted none").arg(held);
    else if (held > accepted)
        kept += QStringLiteral(" and %1 earlier blocks after them, which this run's blocks matched")
                    .arg(held - accepted);
    return QStringLiteral("no image was written; the work file %1 keeps %2.").arg(workFile, kept);
}

// The earlier work file --replace met goes once the port is open, and an empty one
// takes its place.
void replaceWhenThePortOpens(CliSession& session, OpenedWorkFile& workFile)
{
    QObject::connect(&session.port, &SerialControl::portOpened, &session.port, [&] {
        if (!std::exchange(workFile.replaceOnceOpen, false))
            return;
        try {
            session.files.close(DumpFiles::kWorkFile);
            FileSystem::remove(workFile.name);
            openWorkFile(session.files, workFile.name);
            workFile.startedEmpty = true;
        } catch (const PlatformFailure& failure) {
            session.output.line(QStringLiteral("brevin-cli: the work file %1 could not be "
                                               "replaced: %2")
                                    .arg(workFile.name, failure.description()));
            // Kept, then: its earlier blocks stay only as long as this run's match them.
            try {
                if (!session.files.isOpen(DumpFiles::kWorkFile))
                    openWorkFile(session.files, workFile.name);
            } catch (const PlatformFailure&) {
                // The first block's write says it again, through the dump's failure report.
            }
        }
    });
}

} // namespace

CliOutcome runDump(const CliOptions& options, bool interactive, bool live)
{
    CliSession session(interactive, live);
    noteSlowAdapter(session.port, session.output);
    OpenedWorkFile workFile = openWorkFileOf(session, options.target, options.replace);
    if (!workFile.outcome.succeeded())
        return workFile.outcome;
    replaceWhenThePortOpens(session, workFile);

    QString error;
    // Kept to the end: a late Ctrl-C must not kill a finished dump while it reports the image.
    auto interruptSignals =
        InterruptSignals::install(session.programEnd, ExitCode::Interrupted, error);
    if (!interruptSignals) {
        session.files.closeAll();
        const QString dropped = dropUnusedWorkFile(workFile);
        return CliOutcome::failure(
            ExitCode::PortOrFile,
            QStringLiteral("cannot watch for Ctrl-C: ") + error +
                (dropped.isEmpty() ? QString() : QStringLiteral("; ") + dropped));
    }
    CliChoices choices(options.port, options.sizeChoice, options.target);
    session.state.setWorkFileName(workFile.name);
    // No windows to keep lively: Ctrl-C and the like can wait a quarter of a second, and
    // at line rate a pass of the event loop every few blocks costs more CPU than any
    // other step of a block.
    DumpTimings timings;
    timings.pumpGap = std::chrono::milliseconds(250);
    DumpDriver driver({session.port, session.files, session.prompts, session.pump,
                       session.programEnd, session.state, choices},
                      timings);
    KeepAwake keepAwake(session.output);
    if (options.keepAwake)
        driver.addWatcher(keepAwake);
    const bool verify = options.mode == CliOptions::Mode::Verify;
    ImageCheck check(options.checkedImage);
    if (verify) {
        driver.addWatcher(check);
        driver.setAfterTransfer(DumpDriver::AfterTransfer::DropBlocks);
    }
    const DumpResult result = driver.dump();
    // Whatever way the dump ended, nothing stays open.
    session.programEnd.end(exitCodeFor(result));

    if (result.end == DumpResult::End::Succeeded) {
        if (!result.warning.isEmpty())
            session.output.line(result.warning);
        if (verify)
            return reportCheck(options.target, check.verdict(qint64(session.state.imageSize())));
        return reportImage(options.target, stdout);
    }
    // An interruption ends with the code the signal handler gave the program's end.
    const int exitCode =
        result.end == DumpResult::End::Interrupted ? session.quitCode : exitCodeFor(result);
    if (result.end == DumpResult::End::Interrupted)
        session.output.line(QStringLiteral("Interrupted."));
    // An empty work file is removed, so at most one of the two has something to say.
    QString said = dropUnusedWorkFile(workFile);
    if (said.isEmpty() && result.end != DumpResult::End::CompletionFailed)
        said = whatWasKept(workFile.name, result.acceptedBlocks);
    return CliOutcome::failure(exitCode, said);
}
