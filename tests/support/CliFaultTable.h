// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "simulator/CalculatorSimulator.h"
#include "support/FaultSetUps.h"
#include "support/NothingLost.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QString>

#include <csignal>
#include <functional>

// brevin-cli's fault table: each row runs the real program against the simulated
// calculator (or no calculator) in a folder of its own, then checks its exit code, what
// it said, the image and that nothing was lost.

inline const QString kDump = QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom");
inline const QString kRecover =
    QStringLiteral("--from-work {dir}/ti92.tmp --size 1 --output {dir}/ti92.rom");
inline const QString kVerify = QStringLiteral("--port {port} --verify {dir}/ti92.rom");

// The image a --verify row compares with stands under the target name and must stay as it
// is; the work file goes once the dump ends.
inline std::function<void(const QDir&, Leftovers&)> imageToVerify(QByteArray image)
{
    return [image](const QDir&, Leftovers& left) {
        left.earlier = image;
        left.work.clear();
    };
}

// The work file of a run from a work file holds these payloads and must stay as it is.
inline std::function<void(const QDir&, Leftovers&)> workFileHolding(QByteArray payloads)
{
    return [payloads](const QDir&, Leftovers& left) {
        left.untouched.insert(left.work, payloads);
        left.work.clear();
    };
}

struct CliFaultRow
{
    Setup setup = Setup::None;
    SimulatorOptions calculator{};
    QString arguments = kDump; // {dir} and {port} are filled in
    int workBlocks = -1;       // blocks in {dir}/ti92.tmp before the run, for --from-work
    int interruptAfter = 0;    // the signal after this many accepted blocks
    QByteArray interruptOn{};  // the signal as soon as stderr shows this
    int signal = SIGINT;
    QByteArray typed{};         // stdin is a terminal where this was typed
    bool orComplete = false;    // exit 0 with the whole image is an honest outcome too
    bool stalledReport = false; // stdout stays full until the report blocks and SIGINT is sent
    int exitCode = 4;
    QString message{}; // a part of stderr, {port} filled in
    Kept kept = Kept::Accepted;
    bool imageWritten = false;
    // In {dir}/ti92.tmp before the run, kept there by answering "n".
    QByteArray earlierWork{};
    bool earlierWorkStays = false; // every block of the run matched it, so it stays whole
    bool noWorkFile = false;       // the run leaves no work file behind
    int repeats = 1;               // the signal this many times, 20 ms apart
    int removeWorkAfter = 0;       // another program removes the work file after this many blocks
    double endsWithin = 0; // seconds from the calculator's last accepted block to the end (0: any)
    // A bash line that runs brevin-cli as "$0" "$@" with its descriptors set up otherwise;
    // what it prints is then not the test's to read.
    QString shell{};
    // Another program meddles with the work file or its folder after this many blocks.
    int meddleAfter = 0;
    std::function<void(const QString& workFile)> meddle{};
    QMap<QString, QByteArray> meddled{}; // what the meddling left that must stay as it is
    // Makes what the row finds in {dir}, and says in left what must become of it.
    std::function<void(const QDir& dir, Leftovers& left)> prepare{};
};

// Runs one row end to end; a failed check fails the test that runs it.
void runCliFaultRow(CliFaultRow row);
