#include "cli/ExitCodes.h"

#include "dump/DumpDriver.h"

int exitCodeFor(const DumpResult& result)
{
    switch (result.end) {
    case DumpResult::End::Succeeded:
        return ExitCode::Success;
    case DumpResult::End::Refused:
    case DumpResult::End::Busy:
        return ExitCode::Usage;
    case DumpResult::End::PortFailed:
        return ExitCode::PortOrFile;
    case DumpResult::End::TransferFailed:
        // A vanished device or a failed work-file write is no fault of the protocol.
        return result.platformFailure ? ExitCode::PortOrFile : ExitCode::Protocol;
    case DumpResult::End::UnpackFailed:
    case DumpResult::End::CompletionFailed:
        return ExitCode::Unpack;
    case DumpResult::End::Interrupted:
        return ExitCode::Interrupted;
    }
    return ExitCode::PortOrFile;
}

QString exitCodeTable()
{
    return QStringLiteral(
        "Exit codes:\n"
        "  0    the image is complete (a work file that could not be deleted is\n"
        "       a warning beside it)\n"
        "  2    bad usage: unknown or missing options, a refused target name (too\n"
        "       short, a missing or locked folder, a name not valid in the locale's\n"
        "       encoding), an existing work file without --replace when not on a\n"
        "       terminal\n"
        "  3    the port or a file failed (missing or busy port, a vanished device,\n"
        "       a work file that cannot be written or read)\n"
        "  4    protocol failure: no reply from the calculator, a wrong reply, or\n"
        "       the same block rejected again and again\n"
        "  5    unpacking failed: a work file too short or with a bad byte, or the\n"
        "       image could not be put in place\n"
        "  130  interrupted (Ctrl-C, SIGTERM, or SIGHUP when the terminal or SSH\n"
        "       session goes away); the work file keeps every accepted block and no\n"
        "       image is written. Further signals while it stops are absorbed; a\n"
        "       third Ctrl-C within a second ends it at once and may lose the last\n"
        "       second's blocks. A signal ignored when brevin-cli started (Ctrl-C\n"
        "       in a background job, SIGHUP under nohup) stays ignored.");
}
