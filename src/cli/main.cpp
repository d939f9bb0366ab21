// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMain.h"
#include "cli/CliOptions.h"
#include "platform/StandardStreams.h"
#include "platform/SystemPorts.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    prepareStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BREVIN_VERSION));
    // Qt's own list has lost the bytes of names that are not valid in the locale's encoding.
    QList<QByteArray> raw;
    for (int i = 0; i < argc; ++i)
        raw << QByteArray(argv[i]);
    const DecodedArguments decoded = decodeArguments(raw);
    const CliOutcome outcome =
        decoded.arguments ? runCli(*decoded.arguments, systemPorts) : decoded.outcome;
    if (!outcome.message.isEmpty())
        std::fprintf(stderr, "brevin-cli: %s\n", qPrintable(outcome.message));
    return outcome.exitCode;
}
