#include "CliOptions.h"
#include "DumpCommand.h"
#include "RecoveryCommand.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BREVIN_VERSION));

    const ParsedOptions parsed = parseOptions(QCoreApplication::arguments());
    if (!parsed.options)
        return parsed.exitCode;
    const bool live = ::isatty(STDERR_FILENO) == 1;
    if (parsed.options->mode == CliOptions::Mode::Recover)
        return runRecovery(*parsed.options, live);
    return runDump(*parsed.options, ::isatty(STDIN_FILENO) == 1, live);
}
