// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CliProcess.h"

#include <QProcess>

// Finds the program under test, fills in its arguments, and runs it in two halves, startCli and
// finishCli, so that a caller can act while it is running.
QString cliProgram()
{
    return qEnvironmentVariable("BREVIN_TEST_CLI", QStringLiteral(BREVIN_CLI));
}

QStringList cliArguments(const QString& line, const QString& dir, const QString& port)
{
    QString filled = line;
    filled.replace(QStringLiteral("{dir}"), dir).replace(QStringLiteral("{port}"), port);
    return filled.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void startCli(QProcess& cli, const QStringList& arguments, const QString& program)
{
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(program, arguments);
}

CliRun finishCli(QProcess& cli, std::chrono::milliseconds timeout)
{
    // waitForFinished also returns false when the process has already ended; kill then does
    // nothing and the exit code stands.
    if (!cli.waitForFinished(static_cast<int>(timeout.count())))
        cli.kill();
    cli.waitForFinished();
    // After a crash or kill exitCode() has no meaning, so -1 is reported.
    const bool exited = cli.exitStatus() == QProcess::NormalExit;
    return {exited ? cli.exitCode() : -1, cli.readAllStandardOutput(), cli.readAllStandardError()};
}

CliRun runCliProcess(const QStringList& arguments)
{
    QProcess cli;
    startCli(cli, arguments);
    return finishCli(cli);
}
