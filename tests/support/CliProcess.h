// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

class QProcess;

// brevin-cli run as a child process, the way a script runs it.
struct CliRun
{
    int exitCode = -1; // -1: killed by a signal or by the test
    QByteArray out;
    QByteArray err;
};

// The brevin-cli of this build, or the one BREVIN_TEST_CLI names (to run the same rows
// against another build).
QString cliProgram();

// The arguments written as one line, with {dir} and {port} filled in.
QStringList cliArguments(const QString& line, const QString& dir = {}, const QString& port = {});

// Starts program (brevin-cli unless another is given) with stdin not a terminal.
void startCli(QProcess& cli, const QStringList& arguments, const QString& program = cliProgram());

// Waits for the program to end, killing it after the timeout, and collects what it
// printed.
CliRun finishCli(QProcess& cli, std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Both: a whole run.
CliRun runCliProcess(const QStringList& arguments);
