// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/RecoveryCommand.h"

#include "about/EngineText.h"
#include "about/SystemTexts.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ImageReport.h"
#include "dump/DumpFailure.h"
#include "dump/Unpacker.h"
#include "engine/RomEnding.h"
#include "platform/BinaryFiles.h"
#include "platform/InterruptSignals.h"
#include "platform/PlatformFailure.h"

#include <QFileInfo>

namespace {

// Reported as the dump reports a failed unpacking; a half-written image is dropped.
CliOutcome unpackFailed(CliSession& session, const QString& text)
{
    // The files are closed before the message is shown, so none is still held while it is on the
    // screen.
    session.files.closeAll();
    session.prompts.messageBox(text, MessageStyle::Plain, SystemText::errorTitle());
    // The message box has already been given the text, so the outcome carries only the code; a
    // text here could be shown a second time.
    return CliOutcome::failure(ExitCode::Unpack, {});
}

CliOutcome unpack(CliSession& session, const CliOptions& options)
{
    // Opening a missing file would create it; the work file must already be there.
    if (!QFileInfo(options.workFile).isFile())
        return CliOutcome::failure(ExitCode::PortOrFile,
                                   options.workFile + QStringLiteral(": no such work file"));
    // Opening has a try of its own because the exit code differs: a PlatformFailure here is
    // PortOrFile, while the same type thrown by the steps below ends as Unpack.
    try {
        session.files.open(FileRole::Work, options.workFile);
    } catch (const PlatformFailure& failure) {
        return CliOutcome::failure(ExitCode::PortOrFile,
                                   options.workFile + QStringLiteral(": ") + failure.description());
    }
    QString warning;
    try {
        // The blocks in the work file decide the size, as the calculator's ending does.
        const auto held = romInWorkFile(session.files.length(FileRole::Work), options.sizeChoice);
        // A refusal has to be ruled out first, since std::get below throws when the variant holds
        // the text instead of a WorkFileRom.
        if (const auto* refusal = std::get_if<std::string>(&held))
            return unpackFailed(session, fromEngine(*refusal));
        const WorkFileRom& rom = std::get<WorkFileRom>(held);
        if (!rom.note.empty())
            session.output.line(fromEngine(rom.note));
        // The Unpacker shares this state, so the size is put into it before unpacking starts.
        session.state.setImageSize(static_cast<float>(imageSizeFor(rom.size).value()));
        Unpacker unpacker(session.files, session.state, session.pump,
                          Unpacker::ImageFailure::SayOnlyWhy);
        // No transfer runs in a recovery; the flag serves unpack's parameter and is not read again
        // afterwards.
        bool connected = true;
        unpacker.unpack(options.target, connected);
        // Kept outside the try so that it can be shown after the done message. A warning does not
        // change the outcome, which stays a success.
        warning = unpacker.complete(options.workFile, Unpacker::WorkFile::Kept);
    } catch (const PlatformFailure& failure) {
        return unpackFailed(session, failure.description());
    } catch (const DumpFailure& failure) {
        return unpackFailed(session, failure.text);
    } catch (const ProgramEnded&) {
        session.output.line(QStringLiteral("Interrupted."));
        // The line above has told the user, so only the session's quit code goes back.
        return CliOutcome::failure(session.quitCode, {});
    }
    session.prompts.messageBox(SystemText::done(), MessageStyle::Plain, SystemText::doneTitle());
    if (!warning.isEmpty())
        session.output.line(warning);
    return {};
}

} // namespace

CliOutcome runRecovery(const CliOptions& options, bool live)
{
    CliSession session(false, live);
    QString error;
    // Installed before the unpacking so that a signal during it can end it. Declared after the
    // session and therefore destroyed before it: the watcher was given session.programEnd, which
    // has to outlive it.
    const auto interruptSignals =
        InterruptSignals::install(session.programEnd, ExitCode::Interrupted, error);
    if (!interruptSignals)
        return CliOutcome::failure(ExitCode::PortOrFile,
                                   QStringLiteral("cannot watch for Ctrl-C: ") + error);
    if (const CliOutcome unpacked = unpack(session, options); !unpacked.succeeded())
        return unpacked;
    // A failed report returns before the "kept" line is printed, although the Unpacker was told to
    // keep the work file in that case too.
    if (const CliOutcome reported = reportImage(options.target, stdout); !reported.succeeded())
        return reported;
    std::fprintf(stdout, "kept: %s\n", qPrintable(options.workFile));
    std::fflush(stdout);
    return {};
}
