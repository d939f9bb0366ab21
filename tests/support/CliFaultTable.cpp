// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CliFaultTable.h"

#include "support/CliProcess.h"
#include "support/Terminal.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs one row of a fault table from set-up to verdict. A plan of what must survive is built
// first, then written into a temporary folder, and the program runs there against a simulated
// calculator, a substitute port or none. Leftovers carries the plan through: plannedLeftovers
// fills it, the row's prepare hook may change it, and runCliFaultRow adds the accepted block count
// before nothingLost judges the folder. In between, runCli polls the child, sends signals,
// disturbs the work file and takes the timings the checks use.
constexpr qint64 kProcessTimeoutMs = 150000;
using namespace FaultImages;
using Row = CliFaultRow;

double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// CPU time of the children this process has waited for.
double childrenCpuSeconds()
{
    rusage used{};
    ::getrusage(RUSAGE_CHILDREN, &used);
    return seconds(used.ru_utime) + seconds(used.ru_stime);
}

// The folder a row starts from and what must stay of it, before the row's own preparation.
Leftovers plannedLeftovers(const Row& row, const QString& folder)
{
    Leftovers left{.folder = folder,
                   .target = QStringLiteral("ti92.rom"),
                   .work = QStringLiteral("ti92.tmp"),
                   .image = row.calculator.image,
                   .kept = row.kept,
                   .earlier = kEarlier};
    switch (row.setup) {
    case Setup::ParentIsFile:
        // A plain file stands where the target's folder would be, so nothing can be written below
        // it and no earlier target is planned.
        left.untouched.insert(QStringLiteral("roms"), "not a folder");
        left.target = QStringLiteral("roms/ti92.rom");
        left.work = QStringLiteral("roms/ti92.tmp");
        left.earlier.reset();
        break;
    case Setup::TargetIsWork:
        // One file has both roles here, so it is tracked under the target name only.
        left.target = left.work;
        left.work.clear();
        break;
    case Setup::TargetIsPipe:
    case Setup::TargetIsFolder:
        // The pipe or folder is made later by makeSpecialTarget. With earlier still set, the
        // caller would also try to write file content under that name.
        left.earlier.reset();
        left.target = QStringLiteral("roms");
        left.specials.insert(left.target, row.setup == Setup::TargetIsPipe
                                              ? FileSystem::Entry::Other
                                              : FileSystem::Entry::Folder);
        break;
    default:
        break;
    }
    if (row.workBlocks >= 0) {
        // A block takes 8 bytes: workBlocks 3 plans the first 24 bytes of the packed image, 0 an
        // empty file, and the default -1 leaves the plan alone. The name must be used as the key
        // before it is cleared.
        left.untouched.insert(left.work, packImage(kFull).first(8 * row.workBlocks));
        left.work.clear();
    }
    return left;
}

// What one run gave, with its timings. When set-up or start fails, runCli returns early and the
// exit code is still the -1 that CliRun begins with.
struct FaultRun : CliRun
{
    bool interrupted = false;
    double vanishToEndSeconds = 0; // from the last sight of the cable in place
    double lastBlockToEndSeconds = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// Runs brevin-cli with stdin not a terminal, watching stderr and the calculator to
// send SIGINT when the row asks for it.
FaultRun runCli(const CliFaultRow& row, const QStringList& arguments,
                const CalculatorSimulator* calculator, const QString& workFile)
{
    FaultRun run;
    QProcess cli;
    // waitForReadyRead follows the current read channel, so this makes the polling loop wake on
    // stderr.
    cli.setReadChannel(QProcess::StandardError);
    std::optional<StalledOutput> stalled;
    if (row.stalledReport) {
        stalled.emplace();
        if (!stalled->isValid())
            return run;
        cli.setStandardOutputFile(stalled->path());
    }
    std::optional<Terminal> input;
    int inputFd = -1;
    if (!row.typed.isEmpty()) {
        input.emplace();
        // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
        inputFd = ::open(QFile::encodeName(input->path()).constData(), O_RDWR | O_NOCTTY);
        if (inputFd < 0 || !input->type(row.typed))
            return run;
    }
    const bool limited = row.setup == Setup::FileSizeLimit;
    // Runs in the child after QProcess has set up the standard channels and before exec, so dup2
    // replaces the null device that startCli gave as stdin. The captures are plain values because
    // little is allowed between fork and exec.
    cli.setChildProcessModifier([limited, inputFd] {
        if (limited)
            FileSizeLimit::applyInChild(kFileSizeLimit);
        if (inputFd >= 0)
            ::dup2(inputFd, STDIN_FILENO);
    });
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // After -c and the line, bash takes the next argument as $0 and the rest as $@, so the row's
    // line can start the program as "$0" "$@".
    if (row.shell.isEmpty())
        startCli(cli, arguments);
    else
        startCli(cli, QStringList{QStringLiteral("-c"), row.shell, cliProgram()} + arguments,
                 QStringLiteral("/bin/bash"));
    const bool started = cli.waitForStarted();
    // The child has its own copy as stdin, so the parent's is closed whether or not the start
    // worked.
    if (inputFd >= 0)
        ::close(inputFd);
    if (!started)
        return run;
    const qint64 pid = cli.processId();
    qint64 intactMs = 0;
    qint64 lastAcceptMs = 0;
    int lastAccepted = 0;
    int signalsSent = 0;
    qint64 lastSignalMs = 0;
    bool workRemoved = false;
    bool meddled = false;
    // Each pass waits at most 5 ms for stderr, so block counts and signal times are accurate to
    // about one pass.
    while (cli.state() != QProcess::NotRunning && !wall.hasExpired(kProcessTimeoutMs)) {
        cli.waitForReadyRead(5);
        run.err += cli.readAllStandardError();
        // Without a calculator the count stays 0, and triggers that wait for a number of blocks
        // never fire.
        const int accepted = calculator ? calculator->acceptedBlocks() : 0;
        if (accepted != lastAccepted) {
            lastAccepted = accepted;
            lastAcceptMs = wall.elapsed();
        }
        // The search covers all of stderr so far, so a text split over two reads is still found.
        // With a stalled report the text alone is not enough: the child must also be blocked in
        // its write.
        if (!run.interrupted && ((row.interruptAfter > 0 && accepted >= row.interruptAfter) ||
                                 (!row.interruptOn.isEmpty() && run.err.contains(row.interruptOn) &&
                                  (!stalled || StalledOutput::blocksOnWrite(pid))))) {
            run.interrupted = true;
            signalsSent = 0;
        }
        // The first signal goes out at once and later ones at least 20 ms apart: three repeats
        // take 40 ms or more.
        if (run.interrupted && signalsSent < row.repeats &&
            (signalsSent == 0 || wall.elapsed() - lastSignalMs >= 20)) {
            ::kill(static_cast<pid_t>(pid), row.signal);
            ++signalsSent;
            lastSignalMs = wall.elapsed();
        }
        // The flag takes the result of the removal, so a failed attempt is repeated on the next
        // pass.
        if (row.removeWorkAfter > 0 && !workRemoved && accepted >= row.removeWorkAfter)
            workRemoved = QFile::remove(workFile);
        if (row.meddleAfter > 0 && accepted >= row.meddleAfter && !meddled) {
            meddled = true;
            row.meddle(workFile);
        }
        // A row of several signals keeps the report stuck: they must end the program.
        if (stalled && run.interrupted && row.repeats == 1)
            run.out = stalled->drain();
        // The simulator pulls the cable as soon as the next checksum arrives.
        if (accepted < row.calculator.vanishAfter)
            intactMs = wall.elapsed();
    }
    // No further waiting: a child that outlasted the loop's time limit is killed at once.
    const CliRun ended = finishCli(cli, 0ms);
    const qint64 endedMs = wall.elapsed();
    run.wallSeconds = static_cast<double>(endedMs) / 1000;
    // finishCli has waited for the child by now, which is what brings its CPU time into the
    // children's total.
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    // intactMs stops at the last pass that saw fewer than vanishAfter blocks. If vanishAfter is 0
    // it stays 0 and this is the whole run, so the caller reads it only for rows with a vanishing
    // cable.
    run.vanishToEndSeconds = static_cast<double>(endedMs - intactMs) / 1000;
    // If no block was accepted, this counts from the start of the run.
    run.lastBlockToEndSeconds = static_cast<double>(endedMs - lastAcceptMs) / 1000;
    run.exitCode = ended.exitCode;
    run.out = stalled ? stalled->drain() : ended.out;
    // The loop has already taken the earlier part of stderr, so the rest is appended.
    run.err += ended.err;
    return run;
}

} // namespace

void runCliFaultRow(CliFaultRow row)
{
    // Declared first and so destroyed last, after the locks, the open port and the simulator that
    // use paths inside it.
    QTemporaryDir dir;
    Leftovers left = plannedLeftovers(row, dir.path());
    // The hook comes before the planned files are written, so what it changes in left, such as the
    // earlier target, still takes effect below.
    if (row.prepare)
        row.prepare(QDir(dir.path()), left);
    if (!row.earlierWork.isEmpty())
        TestFiles::write(dir.filePath(left.work), row.earlierWork);
    if (row.earlierWorkStays) {
        left.untouched.insert(left.work, row.earlierWork);
        left.work.clear();
    }
    for (auto it = left.untouched.begin(); it != left.untouched.end(); ++it)
        TestFiles::write(dir.filePath(it.key()), it.value());
    QVERIFY(makeSpecialTarget(row.setup, dir.filePath(QStringLiteral("roms"))));
    if (left.earlier)
        TestFiles::write(dir.filePath(left.target), *left.earlier);

    std::unique_ptr<CalculatorSimulator> calculator;
    // Nothing is made at this path; it stands for a missing port unless a silent terminal or the
    // simulator replaces it.
    QString port = dir.filePath(QStringLiteral("no-such-port"));
    std::optional<Terminal> silent;
    if (row.setup == Setup::SilentPort) {
        silent.emplace();
        QVERIFY(silent->isValid());
        port = silent->path();
    }
    if (!row.calculator.image.isEmpty()) {
        calculator = std::make_unique<CalculatorSimulator>(row.calculator);
        QVERIFY(calculator->start());
        port = calculator->ptyPath();
    }
    // Stays open until this function returns, so the port is busy for the whole run.
    QSerialPort holder;
    if (row.setup == Setup::BusyPort) {
        holder.setPortName(port);
        QVERIFY(holder.open(QIODevice::ReadWrite));
    }
    std::optional<TestFiles::Undeletable> lockedTarget;
    if (row.setup == Setup::LockedTarget) {
        lockedTarget.emplace(dir.filePath(left.target));
        if (!lockedTarget->holds())
            QSKIP("this file system cannot hold a file against change");
    }
    std::optional<FolderLock> lock;
    if (row.setup == Setup::LockedFolder) {
        lock.emplace(dir.path());
        if (!lock->holds())
            QSKIP("this file system cannot lock a folder");
    }

    QString arguments = row.arguments;
    arguments.replace(QStringLiteral("{dir}"), dir.path()).replace(QStringLiteral("{port}"), port);
    // A single space separates arguments, so none of them can contain one.
    const FaultRun run =
        runCli(row, arguments.split(QLatin1Char(' ')), calculator.get(), dir.filePath(left.work));

    int exitCode = row.exitCode;
    QString message = QString(row.message)
                          .replace(QStringLiteral("{port}"), port)
                          .replace(QStringLiteral("{dir}"), dir.path());
    if (!row.interruptOn.isEmpty()) {
        // Without this, a program that ended before the text appeared could pass without having
        // been signalled.
        QVERIFY(run.interrupted);
        qInfo("signal %d on \"%s\": exit code %d", row.signal, row.interruptOn.constData(),
              run.exitCode);
    }
    // The signal races with the end of the dump. Exit 0 therefore switches all later expectations
    // to those of a complete image; any other code is still compared with the row's own.
    if (row.orComplete) {
        if (run.exitCode == 0) { // the image was complete before the signal was seen
            exitCode = 0;
            message = QStringLiteral("Done ! Brevin done successfully.");
            left.imageWritten = true;
        }
    }
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    if (!row.shell.isEmpty()) {
        // What it printed went elsewhere.
    } else if (exitCode == 0) {
        const QByteArray sha256 =
            QCryptographicHash::hash(row.calculator.image, QCryptographicHash::Sha256).toHex();
        QVERIFY2(run.out.contains("sha256: " + sha256 + '\n'), run.out.constData());
    } else {
        QVERIFY2(run.out.isEmpty(), run.out.constData()); // no image report on failure
    }
    // Each corruption the row planned must have been noticed exactly once, and no others.
    if (calculator)
        QCOMPARE(calculator->checksumMismatches(),
                 static_cast<int>(row.calculator.corruptInTransit.size()));
    if (row.calculator.vanishAfter > 0) {
        QVERIFY2(run.vanishToEndSeconds < 3,
                 qPrintable(QStringLiteral("detected after %1 s").arg(run.vanishToEndSeconds)));
        // Catches a busy loop on a lost cable: a run of 4 s may use up to 2.5 s of CPU time.
        QVERIFY2(run.cpuSeconds < 0.5 + 0.5 * run.wallSeconds,
                 qPrintable(
                     QStringLiteral("%1 s CPU in %2 s").arg(run.cpuSeconds).arg(run.wallSeconds)));
    }

    if (row.endsWithin > 0)
        QVERIFY2(
            run.lastBlockToEndSeconds < row.endsWithin,
            qPrintable(
                QStringLiteral("ended %1 s after the last block").arg(run.lastBlockToEndSeconds)));

    // Keeps the true value that a completed orComplete run may have set above.
    left.imageWritten = left.imageWritten || row.imageWritten;
    for (auto it = row.meddled.begin(); it != row.meddled.end(); ++it) {
        // Meddling replaces what was planned for these names. If the work file is among them, it
        // is checked as an untouched file instead.
        left.untouched.insert(it.key(), it.value());
        if (it.key() == left.work)
            left.work.clear();
    }
    left.accepted = calculator ? calculator->acceptedBlocks() : 0;
    // A run stopped without an image must still have received every block, which shows that the
    // signal came after the transfer.
    if (row.orComplete && !left.imageWritten)
        QCOMPARE(left.accepted, blockCount(kFull.size()));
    if (row.noWorkFile)
        QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("ti92.tmp"))));
    const QStringList lost = nothingLost(left);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
}
