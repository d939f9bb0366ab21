// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CalculatorSimulator.h"
#include "support/CliProcess.h"
#include "support/FaultSetUps.h"
#include "support/NothingLost.h"
#include "support/Terminal.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kProcessTimeoutMs = 150000;
using namespace FaultImages;
const QString kDump = QStringLiteral("--port {port} --size 1 --output {dir}/ti92.rom");
const QString kRecover =
    QStringLiteral("--from-work {dir}/ti92.tmp --size 1 --output {dir}/ti92.rom");
const QString kVerify = QStringLiteral("--port {port} --verify {dir}/ti92.rom");

// The image a --verify row compares with stands under the target name and must stay as it
// is; the work file goes once the dump ends.
std::function<void(const QDir&, Leftovers&)> imageToVerify(QByteArray image)
{
    return [image](const QDir&, Leftovers& left) {
        left.earlier = image;
        left.work.clear();
    };
}

// The work file of a run from a work file holds these payloads and must stay as it is.
std::function<void(const QDir&, Leftovers&)> workFileHolding(QByteArray payloads)
{
    return [payloads](const QDir&, Leftovers& left) {
        left.untouched.insert(left.work, payloads);
        left.work.clear();
    };
}

struct Row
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
    // Makes what the row finds in {dir}, and says in left what must become of it.
    std::function<void(const QDir& dir, Leftovers& left)> prepare{};
};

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
        left.untouched.insert(QStringLiteral("roms"), "not a folder");
        left.target = QStringLiteral("roms/ti92.rom");
        left.work = QStringLiteral("roms/ti92.tmp");
        left.earlier.reset();
        break;
    case Setup::TargetIsWork:
        left.target = left.work;
        left.work.clear();
        break;
    case Setup::TargetIsPipe:
    case Setup::TargetIsFolder:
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
        left.untouched.insert(left.work, packImage(kFull).first(8 * row.workBlocks));
        left.work.clear();
    }
    return left;
}

struct FaultRun : CliRun
{
    bool interrupted = false;
    double vanishToEndSeconds = 0; // from the last sight of the cable in place
    double lastBlockToEndSeconds = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

} // namespace

Q_DECLARE_METATYPE(Row)

class TestFaultsCli final : public QObject
{
    Q_OBJECT

private:
    // Runs brevin-cli with stdin not a terminal, watching stderr and the calculator to
    // send SIGINT when the row asks for it.
    static FaultRun run(const Row& row, const QStringList& arguments,
                        const CalculatorSimulator* calculator, const QString& workFile)
    {
        FaultRun run;
        QProcess cli;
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
            inputFd = ::open(QFile::encodeName(input->path()).constData(), O_RDWR | O_NOCTTY);
            if (inputFd < 0 || !input->type(row.typed))
                return run;
        }
        const bool limited = row.setup == Setup::FileSizeLimit;
        cli.setChildProcessModifier([limited, inputFd] {
            if (limited)
                FileSizeLimit::applyInChild(kFileSizeLimit);
            if (inputFd >= 0)
                ::dup2(inputFd, STDIN_FILENO);
        });
        const double cpuBefore = childrenCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        startCli(cli, arguments);
        const bool started = cli.waitForStarted();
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
        while (cli.state() != QProcess::NotRunning && !wall.hasExpired(kProcessTimeoutMs)) {
            cli.waitForReadyRead(5);
            run.err += cli.readAllStandardError();
            const int accepted = calculator ? calculator->acceptedBlocks() : 0;
            if (accepted != lastAccepted) {
                lastAccepted = accepted;
                lastAcceptMs = wall.elapsed();
            }
            if (!run.interrupted &&
                ((row.interruptAfter > 0 && accepted >= row.interruptAfter) ||
                 (!row.interruptOn.isEmpty() && run.err.contains(row.interruptOn) &&
                  (!stalled || StalledOutput::blocksOnWrite(pid))))) {
                run.interrupted = true;
                signalsSent = 0;
            }
            if (run.interrupted && signalsSent < row.repeats &&
                (signalsSent == 0 || wall.elapsed() - lastSignalMs >= 20)) {
                ::kill(static_cast<pid_t>(pid), row.signal);
                ++signalsSent;
                lastSignalMs = wall.elapsed();
            }
            if (row.removeWorkAfter > 0 && !workRemoved && accepted >= row.removeWorkAfter)
                workRemoved = QFile::remove(workFile);
            // A row of several signals keeps the report stuck: they must end the program.
            if (stalled && run.interrupted && row.repeats == 1)
                run.out = stalled->drain();
            // The simulator pulls the cable as soon as the next checksum arrives.
            if (accepted < row.calculator.vanishAfter)
                intactMs = wall.elapsed();
        }
        const CliRun ended = finishCli(cli, 0ms);
        const qint64 endedMs = wall.elapsed();
        run.wallSeconds = static_cast<double>(endedMs) / 1000;
        run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
        run.vanishToEndSeconds = static_cast<double>(endedMs - intactMs) / 1000;
        run.lastBlockToEndSeconds = static_cast<double>(endedMs - lastAcceptMs) / 1000;
        run.exitCode = ended.exitCode;
        run.out = stalled ? stalled->drain() : ended.out;
        run.err += ended.err;
        return run;
    }

private Q_SLOTS:
    void matrix_data()
    {
        const QString datas2 = QStringLiteral("Error ! Error receiving Datas 2");
        QTest::addColumn<Row>("row");

        QTest::newRow("junk between blocks, stray B and Be")
            << Row{.calculator = calculator(kSmall,
                                            [](SimulatorOptions& o) {
                                                o.junkBeforeHeaders = 6;
                                                o.wrongReplyAt = 40;
                                            }),
                   .message = datas2};
        // A Ctrl-C after success, as while a pager holds up the report, must not undo it.
        QTest::newRow("2 % of blocks corrupted in transit, a whole dump; Ctrl-C at the report")
            << Row{.calculator = calculator(
                       kFull, [](SimulatorOptions& o) { o.corruptInTransit = every(50, 149797); }),
                   .interruptOn = "Done !",
                   .stalledReport = true,
                   .exitCode = 0,
                   .message = QStringLiteral("Done ! Brevin done successfully."),
                   .imageWritten = true};
        QTest::newRow("good blocks answered N anyway")
            << Row{.calculator = calculator(kSmall,
                                            [](SimulatorOptions& o) {
                                                o.rejectAnyway = {2, 5};
                                                o.wrongReplyAt = 8;
                                            }),
                   .message = datas2};
        QTest::newRow("slow, jittery sender")
            << Row{.calculator = calculator(kSmall,
                                            [](SimulatorOptions& o) {
                                                o.wrongReplyAt = 4;
                                                o.byteGapMin = 20ms;
                                                o.byteGapMax = 50ms;
                                            }),
                   .message = datas2};
        QTest::newRow("wrong reply to the first block") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 1; }),
            .message = datas2};
        QTest::newRow("device vanishes after 5 blocks") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.vanishAfter = 5; }),
            .exitCode = 3,
            .message = QStringLiteral("Error ! The device on {port} hung up or was unplugged.")};
        QTest::newRow("work file refuses the 31st block")
            << Row{.setup = Setup::FileSizeLimit,
                   .calculator = calculator(kSmall),
                   .exitCode = 3,
                   .message = QStringLiteral("Error ! File too large"),
                   .kept = Kept::DiskFull};
        QTest::newRow("target folder is a file") << Row{
            .setup = Setup::ParentIsFile,
            .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/roms/ti92.rom"),
            .exitCode = 2,
            .message = QStringLiteral("{dir}/roms is not a folder")};
        QTest::newRow("image refused part way, from a complete work file")
            << Row{.setup = Setup::FileSizeLimit,
                   .arguments = kRecover,
                   .workBlocks = blockCount(kFull.size()),
                   .exitCode = 5,
                   .message = QStringLiteral("Error ! File too large")};
        // Found before anything is unpacked, not once the image is written.
        QTest::newRow("target folder locked, from a complete work file")
            << Row{.setup = Setup::LockedFolder,
                   .arguments = kRecover,
                   .workBlocks = blockCount(kFull.size()),
                   .exitCode = 2,
                   .message = QStringLiteral("takes no new files (%1), so \"{dir}/ti92.rom\" "
                                             "cannot be written")
                                  .arg(FolderLock::refusal())};
        QTest::newRow("earlier target cannot be written, found before the port opens")
            << Row{.setup = Setup::LockedTarget,
                   .calculator = calculator(kFull),
                   .exitCode = 2,
                   .message = QStringLiteral("cannot be written"),
                   .noWorkFile = true};
        QTest::newRow("target folder is a dangling link, from a complete work file")
            << Row{.arguments = QStringLiteral("--from-work {dir}/ti92.tmp --size 1 --output "
                                               "{dir}/gone/ti92.rom"),
                   .workBlocks = blockCount(kFull.size()),
                   .exitCode = 2,
                   .message = QStringLiteral("The folder {dir}/gone does not exist"),
                   .prepare = [](const QDir& dir, Leftovers& left) {
                       QFile::link(dir.filePath(QStringLiteral("nowhere")),
                                   dir.filePath(QStringLiteral("gone")));
                       left.specials.insert(QStringLiteral("gone"), FileSystem::Entry::Missing);
                   }};
        QTest::newRow("interrupt during transfer")
            << Row{.calculator = calculator(makeTestImage(7 * 2000)),
                   .interruptAfter = 300,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted."),
                   .kept = Kept::LastInFlight};
        QTest::newRow("interrupt while converting")
            << Row{.calculator = calculator(kFull),
                   .interruptOn = "Converting...",
                   .orComplete = true,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted.")};
        QTest::newRow("target named like its work file")
            << Row{.setup = Setup::TargetIsWork,
                   .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/ti92.tmp"),
                   .exitCode = 2,
                   .message = QStringLiteral("its work file would be the target itself")};
        QTest::newRow("hang-up during transfer")
            << Row{.calculator = calculator(makeTestImage(7 * 2000)),
                   .interruptAfter = 300,
                   .signal = SIGHUP,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted."),
                   .kept = Kept::LastInFlight};
        QTest::newRow("hang-up while waiting for the calculator")
            << Row{.setup = Setup::SilentPort,
                   .interruptOn = "Please run kelvane",
                   .signal = SIGHUP,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted."),
                   .noWorkFile = true};
        const QByteArray otherRom = packImage(makeTestImage(kSmall.size(), 7));
        QTest::newRow("earlier work file of another ROM kept with n, stop at block 40") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 40; }),
            .typed = "n\n",
            .message = QStringLiteral(
                "no image was written; the work file {dir}/ti92.tmp keeps the 39 blocks "
                "this run accepted."),
            .earlierWork = otherRom};
        QTest::newRow("earlier work file of the same ROM kept with n, stop at block 40") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 40; }),
            .typed = "n\n",
            .message = QStringLiteral(
                "no image was written; the work file {dir}/ti92.tmp keeps the 39 blocks "
                "this run accepted and 25 earlier blocks after them, which this run's "
                "blocks matched."),
            .earlierWork = packImage(kSmall),
            .earlierWorkStays = true};
        QTest::newRow("target is a pipe")
            << Row{.setup = Setup::TargetIsPipe,
                   .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/roms"),
                   .exitCode = 2,
                   .message = QStringLiteral("{dir}/roms\" is not a regular file")};
        QTest::newRow("target is a pipe, from a complete work file")
            << Row{.setup = Setup::TargetIsPipe,
                   .arguments = QStringLiteral("--from-work {dir}/ti92.tmp --size 1 --output "
                                               "{dir}/roms"),
                   .workBlocks = blockCount(kFull.size()),
                   .exitCode = 2,
                   .message = QStringLiteral("{dir}/roms\" is not a regular file")};
        QTest::newRow("target names a folder")
            << Row{.setup = Setup::TargetIsFolder,
                   .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/roms/"),
                   .exitCode = 2,
                   .message = QStringLiteral("{dir}/roms/\" names a folder, not a file")};
        QTest::newRow("short work file")
            << Row{.arguments = kRecover,
                   .workBlocks = 100,
                   .exitCode = 5,
                   .message = QStringLiteral("Too few blocks arrived; no image was written.")};
        QTest::newRow("endless rejects of block 3") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.endlessRejectsOf = 3; }),
            .message = QStringLiteral("rejected the same block 100 times in a row")};
        QTest::newRow("port does not exist")
            << Row{.setup = Setup::NoSuchPort,
                   .exitCode = 3,
                   .message = QStringLiteral("Error ! The port {port} could not be opened: No "
                                             "such file or directory.")};
        QTest::newRow("two hang-ups during transfer, as from a closed terminal")
            << Row{.calculator = calculator(makeTestImage(7 * 2000)),
                   .interruptAfter = 300,
                   .signal = SIGHUP,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted."),
                   .kept = Kept::LastInFlight,
                   .repeats = 2};
        QTest::newRow("Ctrl-C twice during transfer")
            << Row{.calculator = calculator(makeTestImage(7 * 2000)),
                   .interruptAfter = 300,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted."),
                   .kept = Kept::LastInFlight,
                   .repeats = 2};
        // The way out of a stop that cannot finish, as --help says.
        QTest::newRow("three Ctrl-Cs within a second at a stuck report end it at once")
            << Row{.calculator = calculator(kFull),
                   .interruptOn = "Done !",
                   .stalledReport = true,
                   .exitCode = -1,
                   .message = QStringLiteral("Done ! Brevin done successfully."),
                   .imageWritten = true,
                   .repeats = 3};
        QTest::newRow("work file removed by another program during the transfer")
            << Row{.calculator = calculator(kFull),
                   .exitCode = 0,
                   .message = QStringLiteral("Done ! Brevin done successfully.\nThe image is "
                                             "complete, but its work file {dir}/ti92.tmp could "
                                             "not be deleted: No such file or directory"),
                   .imageWritten = true,
                   .removeWorkAfter = 100};
        QTest::newRow("hidden work file is a link to another file, --replace, whole dump") << Row{
            .calculator = calculator(kFull),
            .arguments =
                QStringLiteral("--port {port} --size 1 --output {dir}/.ti92.rom --replace"),
            .exitCode = 0,
            .message = QStringLiteral("Done ! Brevin done successfully."),
            .imageWritten = true,
            .prepare = [](const QDir& dir, Leftovers& left) {
                left.target = QStringLiteral(".ti92.rom");
                left.work = QStringLiteral(".ti92.tmp");
                TestFiles::write(dir.filePath(QStringLiteral("precious")), kEarlier);
                QFile::link(dir.filePath(QStringLiteral("precious")), dir.filePath(left.work));
                left.untouched.insert(QStringLiteral("precious"), kEarlier);
            }};
        QTest::newRow("hidden work file off a terminal, without --replace")
            << Row{.setup = Setup::NoSuchPort,
                   .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/.ti92.rom"),
                   .exitCode = 2,
                   .message = QStringLiteral("The work file {dir}/.ti92.tmp exists."),
                   .prepare = [](const QDir& dir, Leftovers& left) {
                       left.target = QStringLiteral(".ti92.rom");
                       const QByteArray earlier = packImage(kSmall);
                       TestFiles::write(dir.filePath(QStringLiteral(".ti92.tmp")), earlier);
                       left.untouched.insert(QStringLiteral(".ti92.tmp"), earlier);
                       left.work.clear();
                   }};
        QTest::newRow("work file is a link to another file, kept with n") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 40; }),
            .typed = "n\n",
            .exitCode = 3,
            .message = QStringLiteral("{dir}/ti92.tmp is a symbolic link; the work file is "
                                      "never written through one."),
            .prepare = [](const QDir& dir, Leftovers& left) {
                TestFiles::write(dir.filePath(QStringLiteral("precious")), kEarlier);
                QFile::link(dir.filePath(QStringLiteral("precious")), dir.filePath(left.work));
                left.untouched.insert(QStringLiteral("precious"), kEarlier);
                left.untouched.insert(left.work, kEarlier); // still the link to it
                left.work.clear();
            }};
        QTest::newRow("work file is a dangling link, --replace, whole dump")
            << Row{.calculator = calculator(kFull),
                   .arguments = kDump + QStringLiteral(" --replace"),
                   .exitCode = 0,
                   .message = QStringLiteral("Done ! Brevin done successfully."),
                   .imageWritten = true,
                   .prepare = [](const QDir& dir, Leftovers& left) {
                       // A stray file under the link's aim would show as left beside the target.
                       QFile::link(dir.filePath(QStringLiteral("stray")), dir.filePath(left.work));
                   }};
        QTest::newRow("short target name in a folder")
            << Row{.setup = Setup::NoSuchPort,
                   .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/sub/ab"),
                   .exitCode = 2,
                   .message = QStringLiteral("The file name \"{dir}/sub/ab\" is too short"),
                   .prepare = [](const QDir& dir, Leftovers& left) {
                       QDir(dir).mkdir(QStringLiteral("sub"));
                       left.specials.insert(QStringLiteral("sub"), FileSystem::Entry::Folder);
                       // What the work file's name would have been: the user's own file.
                       left.untouched.insert(QStringLiteral("subtmp"), kEarlier);
                       left.target = QStringLiteral("sub/ab");
                       left.earlier.reset();
                       left.work.clear();
                   }};
        QTest::newRow("--replace with a port that does not open keeps the work file")
            << Row{.setup = Setup::NoSuchPort,
                   .arguments = kDump + QStringLiteral(" --replace"),
                   .exitCode = 3,
                   .message = QStringLiteral("could not be opened"),
                   .prepare = [](const QDir&, Leftovers& left) {
                       left.untouched.insert(left.work, packImage(kFull));
                       left.work.clear();
                   }};
        // Deleted once the port opened: none of the earlier blocks stays, though they match.
        QTest::newRow("--replace over a work file of the same ROM, stop at block 40") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 40; }),
            .arguments = kDump + QStringLiteral(" --replace"),
            .message = QStringLiteral(
                "no image was written; the work file {dir}/ti92.tmp keeps the 39 blocks "
                "this run accepted."),
            .earlierWork = packImage(kSmall)};
        QTest::newRow("wrong reply explained") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 3; }),
            .message = QStringLiteral("Error ! Error receiving Datas 2\n(The calculator answered "
                                      "a checksum with something other than accept or reject")};
        QTest::newRow("overflow explained, from a work file with a byte below 128")
            << Row{.arguments = kRecover,
                   .exitCode = 5,
                   .message = QStringLiteral("Error ! Overflow\n(The work file holds a byte no "
                                             "accepted block can carry"),
                   .prepare = [](const QDir&, Leftovers& left) {
                       QByteArray damaged = packImage(kFull);
                       damaged[2] = 0x7f;
                       left.untouched.insert(left.work, damaged);
                       left.work.clear();
                   }};
        // The calculator's own ending decides the image, whatever size was chosen.
        QTest::newRow("1 MB chosen, a 2 MB calculator: the whole 2 MB image")
            << Row{.calculator = calculator(kFullV2),
                   .exitCode = 0,
                   .message = QStringLiteral(
                       "The calculator sends more than 1 MB: its ROM is 2 MB (ROM v2.x), so the "
                       "image is 2 MB, not the 1 MB chosen.\nConnected... 1048579/2097152 50.0%"),
                   .imageWritten = true};
        QTest::newRow("2 MB chosen, a 1 MB calculator falls silent: the 1 MB image")
            << Row{.calculator = calculator(kFull),
                   .arguments = QStringLiteral("--port {port} --size 2 --output {dir}/ti92.rom"),
                   .exitCode = 0,
                   .message = QStringLiteral(
                       "The calculator stopped after 1 MB: its ROM is 1 MB (ROM v1.x), so the "
                       "image is 1 MB, not the 2 MB chosen.\nConverting..."),
                   .imageWritten = true,
                   .endsWithin = 10};
        // A second dump confirms the first: every block is compared as it arrives.
        QTest::newRow("--verify, identical") << Row{.calculator = calculator(kFull),
                                                    .arguments = kVerify,
                                                    .exitCode = 0,
                                                    .noWorkFile = true,
                                                    .prepare = imageToVerify(kFull)};
        QTest::newRow("--verify, a block corrupted on the line and resent is identical")
            << Row{.calculator = calculator(kFull,
                                            [](SimulatorOptions& o) {
                                                o.corruptInTransit = {2, 777, 149797};
                                            }),
                   .arguments = kVerify,
                   .exitCode = 0,
                   .noWorkFile = true,
                   .prepare = imageToVerify(kFull)};
        QByteArray oneByteOff = kFull;
        oneByteOff[5000] = static_cast<char>(oneByteOff[5000] ^ 0x10);
        QTest::newRow("--verify, one block differs")
            << Row{.calculator = calculator(kFull),
                   .arguments = kVerify,
                   .exitCode = 6,
                   .message = QStringLiteral("the calculator's ROM differs from {dir}/ti92.rom: "
                                             "first at byte offset 5000 (0x1388); 1 of 149797 "
                                             "blocks differ."),
                   .noWorkFile = true,
                   .prepare = imageToVerify(oneByteOff)};
        QTest::newRow("--verify, an image of no ROM's size, refused before the port opens")
            << Row{.setup = Setup::NoSuchPort,
                   .arguments = kVerify,
                   .exitCode = 2,
                   .message = QStringLiteral("{dir}/ti92.rom holds 1048575 bytes, which is no "
                                             "ROM's size (1048576 or 2097152 bytes)"),
                   .noWorkFile = true,
                   .prepare = imageToVerify(kFull.first(1048575))};
        QTest::newRow("--verify, a missing image, refused before the port opens")
            << Row{.setup = Setup::NoSuchPort,
                   .arguments = kVerify,
                   .exitCode = 2,
                   .message = QStringLiteral("There is no image \"{dir}/ti92.rom\""),
                   .noWorkFile = true,
                   .prepare = [](const QDir&, Leftovers& left) {
                       left.earlier.reset();
                       left.work.clear();
                   }};
        QTest::newRow("--verify, an image that is a pipe, refused before the port opens")
            << Row{.setup = Setup::TargetIsPipe,
                   .arguments = QStringLiteral("--port {port} --verify {dir}/roms"),
                   .exitCode = 2,
                   .message = QStringLiteral("{dir}/roms\" is not a regular file")};
        // A run from a work file follows the blocks it holds, as a dump follows the calculator.
        QTest::newRow("work file of a 2 MB ROM, 1 MB given: the 2 MB image")
            << Row{.calculator = calculator(kFullV2), // the ROM the work file came from
                   .arguments = kRecover,
                   .exitCode = 0,
                   .message = QStringLiteral("The work file holds the blocks of a 2 MB ROM (ROM "
                                             "v2.x), not of 1 MB: the image is 2 MB."),
                   .imageWritten = true,
                   .prepare = workFileHolding(packImage(kFullV2))};
        QTest::newRow("work file of a 1 MB ROM, 2 MB given: the 1 MB image")
            << Row{.calculator = calculator(kFull),
                   .arguments = QStringLiteral(
                       "--from-work {dir}/ti92.tmp --size 2 --output {dir}/ti92.rom"),
                   .exitCode = 0,
                   .message = QStringLiteral("The work file holds the blocks of a 1 MB ROM (ROM "
                                             "v1.x), not of 2 MB: the image is 1 MB."),
                   .imageWritten = true,
                   .prepare = workFileHolding(packImage(kFull))};
        QTest::newRow("work file between a 1 MB and a 2 MB ROM, 1 MB given: refused")
            << Row{.arguments = kRecover,
                   .exitCode = 5,
                   .message = QStringLiteral("The work file holds 200000 blocks: more than a 1 MB "
                                             "ROM has (149797) and fewer than a 2 MB ROM needs "
                                             "(299594)."),
                   .prepare = workFileHolding(packImage(kFullV2).first(8 * 200000))};
        QTest::newRow("port busy")
            << Row{.setup = Setup::BusyPort,
                   .calculator = calculator(kSmall),
                   .exitCode = 3,
                   .message = QStringLiteral("Error ! The port {port} could not be opened: "
                                             "Permission error while locking the device. "
                                             "Another program is using it")};
    }

    void matrix()
    {
        QFETCH(Row, row);
        QTemporaryDir dir;
        Leftovers left = plannedLeftovers(row, dir.path());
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
        arguments.replace(QStringLiteral("{dir}"), dir.path())
            .replace(QStringLiteral("{port}"), port);
        const FaultRun run = TestFaultsCli::run(row, arguments.split(QLatin1Char(' ')),
                                                calculator.get(), dir.filePath(left.work));

        int exitCode = row.exitCode;
        QString message = QString(row.message)
                              .replace(QStringLiteral("{port}"), port)
                              .replace(QStringLiteral("{dir}"), dir.path());
        if (!row.interruptOn.isEmpty()) {
            QVERIFY(run.interrupted);
            qInfo("signal %d on \"%s\": exit code %d", row.signal, row.interruptOn.constData(),
                  run.exitCode);
        }
        if (row.orComplete) {
            if (run.exitCode == 0) { // the image was complete before the signal was seen
                exitCode = 0;
                message = QStringLiteral("Done ! Brevin done successfully.");
                left.imageWritten = true;
            }
        }
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        if (exitCode == 0) {
            const QByteArray sha256 =
                QCryptographicHash::hash(row.calculator.image, QCryptographicHash::Sha256).toHex();
            QVERIFY2(run.out.contains("sha256: " + sha256 + '\n'), run.out.constData());
        } else {
            QVERIFY2(run.out.isEmpty(), run.out.constData()); // no image report on failure
        }
        if (calculator)
            QCOMPARE(calculator->checksumMismatches(),
                     static_cast<int>(row.calculator.corruptInTransit.size()));
        if (row.calculator.vanishAfter > 0) {
            QVERIFY2(run.vanishToEndSeconds < 3,
                     qPrintable(QStringLiteral("detected after %1 s").arg(run.vanishToEndSeconds)));
            QVERIFY2(
                run.cpuSeconds < 0.5 + 0.5 * run.wallSeconds,
                qPrintable(
                    QStringLiteral("%1 s CPU in %2 s").arg(run.cpuSeconds).arg(run.wallSeconds)));
        }

        if (row.endsWithin > 0)
            QVERIFY2(run.lastBlockToEndSeconds < row.endsWithin,
                     qPrintable(QStringLiteral("ended %1 s after the last block")
                                    .arg(run.lastBlockToEndSeconds)));

        left.imageWritten = left.imageWritten || row.imageWritten;
        left.accepted = calculator ? calculator->acceptedBlocks() : 0;
        if (row.orComplete && !left.imageWritten)
            QCOMPARE(left.accepted, blockCount(kFull.size()));
        if (row.noWorkFile)
            QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("ti92.tmp"))));
        const QStringList lost = nothingLost(left);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
    }

    // A name that is not valid UTF-8 must reach the file system byte for byte or not at
    // all: decoded, it would name the file of the replacement character.
    void namesThatAreNotUtf8()
    {
        QTemporaryDir dir;
        const QString replacement = dir.filePath(QStringLiteral("\uFFFD.rom"));
        TestFiles::write(replacement, kEarlier);
        const QString work = dir.filePath(QStringLiteral("w.tmp"));
        TestFiles::write(work, packImage(kFull));
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        cli.setProcessEnvironment(environment);
        // Through the shell: the test's own arguments are text and cannot carry the byte.
        startCli(cli,
                 {QStringLiteral("-c"),
                  QStringLiteral("exec \"$0\" --from-work \"$1\" --size 1 --output "
                                 "\"$(printf '%s/\\376.rom' \"$2\")\""),
                  cliProgram(), work, dir.path()},
                 QStringLiteral("/bin/sh"));
        const CliRun run = finishCli(cli);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("the argument \"" + QFile::encodeName(dir.path()) +
                                  "/\\xfe.rom\" is not valid in the system's file-name encoding"),
                 run.err.constData());
        QCOMPARE(TestFiles::read(replacement), kEarlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // The README recommends the stable links in /dev/serial/by-id: two names for one
    // adapter are normal, and root passes the kernel's exclusive mode.
    void oneDeviceUnderTwoNames()
    {
        QTemporaryDir dir;
        Terminal line; // nothing is ever sent: the first run waits for the calculator
        QVERIFY(line.isValid());
        const QString link = dir.filePath(QStringLiteral("by-id"));
        QVERIFY(QFile::link(line.path(), link));
        QProcess first;
        first.setReadChannel(QProcess::StandardError);
        startCli(first, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/a.rom"),
                                     dir.path(), line.path()));
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("Please run kelvane") && !waited.hasExpired(20000) &&
               first.state() != QProcess::NotRunning) {
            first.waitForReadyRead(100);
            said += first.readAllStandardError();
        }
        QVERIFY2(said.contains("Please run kelvane"), said.constData());

        QProcess second;
        startCli(second, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/b.rom"),
                                      dir.path(), link));
        const CliRun refused = finishCli(second, 20s);
        QCOMPARE(refused.exitCode, 3);
        QVERIFY2(refused.err.contains(
                     QStringLiteral("Error ! The port %1 could not be opened: Permission error "
                                    "while locking the device. Another program is using it")
                         .arg(link)
                         .toUtf8()),
                 refused.err.constData());
        QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("b.tmp"))));

        QCOMPARE(first.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(first.processId()), SIGINT);
        QCOMPARE(finishCli(first, 20s).exitCode, 130);
    }
};

QTEST_GUILESS_MAIN(TestFaultsCli)
#include "test_faults_cli.moc"
