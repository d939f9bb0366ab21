// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExitCodes.h"

#include "dump/DumpDriver.h"

#include <QStringList>

#include <string>

// Turns the way a dump ended into the process's exit status, and lays out the table of those
// statuses for --help. The two halves share no state: the first is a switch over the result's end,
// the second wraps the rows of kExitCodes word by word, so a row added there shows up in the help
// text without a change here.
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
    // Reached only by a value outside the enumerators above. With no default label, the compiler
    // can warn when a new one is left out.
    return ExitCode::PortOrFile;
}

QString exitCodeTable()
{
    // Wrapped as the rest of --help is, the text indented past the codes.
    constexpr qsizetype kWidth = 74;
    const QString indent(7, QLatin1Char(' '));
    QString table = QStringLiteral("Exit codes:");
    for (const ExitCodeMeaning& row : kExitCodes) {
        // Two spaces and the code padded to five columns make seven, the indent's width, so a line
        // of just that length holds no word yet.
        QString line = QStringLiteral("  %1").arg(row.code, -5);
        for (const QString& word :
             QString::fromUtf8(row.meaning + std::string(row.details)).split(QLatin1Char(' '))) {
            // The 1 is the joining space. The second test lets a word too long for the width
            // overrun its line instead of leaving an empty one before it.
            if (line.size() + 1 + word.size() > kWidth && line.size() > indent.size()) {
                table += QLatin1Char('\n') + line;
                line = indent;
            } else if (line.size() > indent.size()) {
                line += QLatin1Char(' ');
            }
            line += word;
        }
        table += QLatin1Char('\n') + line;
    }
    return table;
}
