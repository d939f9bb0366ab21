#include "RecoveryCommand.h"

#include "CliOptions.h"
#include "CliSession.h"
#include "ExitCodes.h"
#include "ImageReport.h"
#include "PlatformFailure.h"
#include "SignalEnd.h"
#include "Unpacker.h"

#include <QFileInfo>

namespace {

constexpr int kWorkFile = 1;
constexpr int kImageFile = 2;
constexpr float kOneMegabyte = 1048576;
constexpr float kTwoMegabytes = 2097152;

int fail(CliSession& session, const QString& text, int exitCode)
{
    session.files.closeAll(); // a half-written image is dropped
    session.prompts.messageBox(text, MessageStyle::Plain, QStringLiteral("Error !"));
    return exitCode;
}

// Opening a missing file would create it; the work file must already be there.
int openGivenWorkFile(CliSession& session, const QString& name)
{
    if (!QFileInfo(name).isFile())
        return fail(session, name + QStringLiteral(": no such work file"), ExitCode::PortOrFile);
    session.files.open(kWorkFile, name);
    return ExitCode::Success;
}

int unpack(CliSession& session, const CliOptions& options)
{
    try {
        if (const int code = openGivenWorkFile(session, options.workFile);
            code != ExitCode::Success)
            return code;
    } catch (const PlatformFailure& failure) {
        return fail(session, failure.description(), ExitCode::PortOrFile);
    }
    session.progress.setImageSize(options.sizeChoice == 0 ? kOneMegabyte : kTwoMegabytes);
    try {
        Unpacker unpacker(session.files, session.progress, session.pump);
        bool connected = true;
        unpacker.unpack(options.target, connected);
        // Not Unpacker::complete: that would delete the user's work file.
        session.files.close(kWorkFile);
        session.files.close(kImageFile);
    } catch (const PlatformFailure& failure) {
        return fail(session, failure.description(), ExitCode::Unpack);
    } catch (const DumpFailure&) {
        return fail(session, session.progress.errorText(), ExitCode::Unpack);
    } catch (const ProgramEnded&) {
        session.output.line(QStringLiteral("Interrupted."));
        return session.quitCode;
    }
    session.prompts.messageBox(QStringLiteral("Brevin done successfully."), MessageStyle::Plain,
                               QStringLiteral("Done !"));
    return ExitCode::Success;
}

} // namespace

int runRecovery(const CliOptions& options, bool live)
{
    CliSession session(false, live);
    QString error;
    const auto signalEnd = SignalEnd::install(session.programEnd, ExitCode::Interrupted, error);
    if (!signalEnd)
        return fail(session, QStringLiteral("cannot watch for Ctrl-C: ") + error,
                    ExitCode::PortOrFile);
    if (const int code = unpack(session, options); code != ExitCode::Success)
        return code;
    if (const int code = reportImage(options.target, stdout, error); code != ExitCode::Success)
        return fail(session, error, code);
    std::fprintf(stdout, "kept: %s\n", qPrintable(options.workFile));
    std::fflush(stdout);
    return ExitCode::Success;
}
