// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DumpCommand.h"

#include "about/SystemTexts.h"
#include "cli/CliChoices.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ImageCheck.h"
#include "cli/ImageReport.h"
#include "cli/KeepAwake.h"
#include "cli/LatencyNotice.h"
#include "dump/DumpDriver.h"
#include "dump/DumpWatcher.h"
#include "engine/BlockProtocol.h"
#include "files/WorkFile.h"
#include "files/WorkFileName.h"
#include "files/WorkFileNotes.h"
#include "platform/BinaryFiles.h"
#include "platform/EventPump.h"
#include "platform/InterruptSignals.h"
#include "platform/PlatformFailure.h"

#include <QFileInfo>

#include <utility>

namespace {

// The target's work file, opened for the dump.
struct OpenedWorkFile
{
    QString name;
    CliOutcome outcome;
    bool startedEmpty = false; // created or replaced, so no earlier blocks are in it
    // y or --replace met a work file, whose blocks go when the first new one arrives.
    bool replaceAtFirstBlock = false;
};

// An existing work file is replaced when replace is given, otherwise the replace
// question decides; off a terminal it is answered Cancel, and nothing is done. A
// signal while the question waits throws ProgramEnded.
OpenedWorkFile openWorkFileOf(CliSession& session, const QString& target, bool replace)
{
    OpenedWorkFile workFile{workFileNameFor(target), {}};
    try {
        const WorkFileStart start = startWorkFile(session.files, workFile.name, [&] {
            const Answer answer =
                replace ? Answer::Yes
                        : session.prompts.messageBox(
                              // Under the question, which names the target: the work file.
                              SystemText::replaceQuestion(target) + QLatin1Char('\n') +
                                  replaceDetails(workFile.name, YesReplaces::AtFirstBlock),
                              MessageStyle::YesNoCancelQuestion);
            // A link holds no blocks and is never opened; it goes now.
            if (answer != Answer::Yes || QFileInfo(workFile.name).isSymLink())
                return answer;
            // Kept as it is until blocks flow: a mistyped port or an early Ctrl-C must
            // not cost a complete work file.
            workFile.replaceAtFirstBlock = true;
            return Answer::No;
        });
        if (start == WorkFileStart::Cancelled)
            workFile.outcome = CliOutcome::failure(
                ExitCode::Usage, QStringLiteral("The work file %1 exists. Give --replace to start "
                                                "afresh, or unpack it with --from-work if it is "
                                                "complete.")
                                     .arg(workFile.name));
        workFile.startedEmpty = start == WorkFileStart::Fresh;
    } catch (const PlatformFailure& failure) {
        // Most texts name the work file themselves.
        const QString& text = failure.description();
        workFile.outcome = CliOutcome::failure(
            ExitCode::PortOrFile,
            text.contains(workFile.name) ? text : workFile.name + QStringLiteral(": ") + text);
    }
    return workFile;
}

// The earlier blocks of a work file that y or --replace met go once the first block of
// this dump is in it: the file then holds that block alone.
class ReplaceAtFirstBlock final : public DumpWatcher
{
public:
    ReplaceAtFirstBlock(BinaryFiles& files, bool& startedEmpty)
        : m_files(files), m_startedEmpty(startedEmpty)
    {
    }

    void blocksFlowing() override
    {
        m_files.dropEarlier(FileRole::Work);
        m_startedEmpty = true;
    }
    void dumpEnded(const DumpResult&) override {}

private:
    BinaryFiles& m_files;
    bool& m_startedEmpty;
};

// A work file this run created and no block reached stands only in the next run's way.
// Says why when it stays.
QString dropUnusedWorkFile(const OpenedWorkFile& workFile)
{
    if (!workFile.startedEmpty)
        return {};
    return removeUnusedWorkFile(workFile.name).value_or(QString());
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

} // namespace

CliOutcome runDump(const CliOptions& options, bool interactive, bool live)
{
    CliSession session(interactive, live);
    QString error;
    // From the start, so a signal while the replace question waits ends the run as an
    // interruption; kept to the end, so a late Ctrl-C cannot kill a finished dump while
    // it reports the image.
    auto interruptSignals =
        InterruptSignals::install(session.programEnd, ExitCode::Interrupted, error);
    if (!interruptSignals)
        return CliOutcome::failure(ExitCode::PortOrFile,
                                   QStringLiteral("cannot watch for Ctrl-C: ") + error);
    noteSlowAdapter(session.port, session.output);
    OpenedWorkFile workFile;
    try {
        workFile = openWorkFileOf(session, options.target, options.replace);
    } catch (const ProgramEnded&) {
        session.output.line(QStringLiteral("Interrupted."));
        return CliOutcome::failure(session.quitCode, {});
    }
    if (!workFile.outcome.succeeded())
        return workFile.outcome;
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
    ReplaceAtFirstBlock replace(session.files, workFile.startedEmpty);
    if (workFile.replaceAtFirstBlock)
        driver.addWatcher(replace);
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
