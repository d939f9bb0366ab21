#include "cli/CliMain.h"
#include "platform/SystemPorts.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BREVIN_VERSION));
    const CliOutcome outcome = runCli(QCoreApplication::arguments(), systemPorts);
    if (!outcome.message.isEmpty())
        std::fprintf(stderr, "brevin-cli: %s\n", qPrintable(outcome.message));
    return outcome.exitCode;
}
