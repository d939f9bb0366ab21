// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CliFaultTable.h"
#include "support/CliProcess.h"
#include "support/SharedFaults.h"
#include "support/Terminal.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace FaultImages;
using Row = CliFaultRow;

namespace {

// What a running child said on stderr until it said text, it ended or 20 s passed.
QByteArray stderrUntil(QProcess& child, const QByteArray& text)
{
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains(text) && !waited.hasExpired(20000) &&
           child.state() != QProcess::NotRunning) {
        // The short wait lets the loop look at the clock and the child's state about ten times a
        // second. It watches the child's current read channel, so callers set that to stderr
        // first.
        child.waitForReadyRead(100);
        // Collected across reads, so a text that arrives in two halves is still found.
        said += child.readAllStandardError();
    }
    // A timeout or an early end returns here too, so the caller has to check that the text is in
    // the result.
    return said;
}

// What brevin-cli shows of a fault both front ends meet.
Row expected(SharedFault fault)
{
    const QString datas2 = QStringLiteral("Error ! Error receiving Datas 2");
    // There is no default arm, so a compiler that warns about unhandled enumerators can point at a
    // SharedFault added without an expectation. Fields an arm leaves out keep the defaults of the
    // row type.
    switch (fault) {
    // Four different causes on the line end in one and the same message, so the row's scenario is
    // what tells them apart.
    case SharedFault::JunkBetweenBlocks:
    case SharedFault::RejectedAnyway:
    case SharedFault::SlowJitterySender:
    case SharedFault::WrongFirstReply:
        return {.message = datas2};
    case SharedFault::DeviceVanishes:
        return {.exitCode = 3,
                .message =
                    QStringLiteral("Error ! The device on {port} hung up or was unplugged.")};
    case SharedFault::WorkFileRefusesBlock:
        // This is the system's text for a file that would pass its size limit. The work file meets
        // it during a dump and the exit code is 3; the image meets it in a row further down, with
        // the same text and code 5.
        return {.exitCode = 3, .message = QStringLiteral("Error ! File too large")};
    case SharedFault::InterruptDuringTransfer:
        // 130 is the shell's convention for an end by SIGINT, 128 + 2. The rows below expect it
        // for SIGHUP and SIGTERM too, not 129 or 143.
        return {.exitCode = 130, .message = QStringLiteral("Interrupted.")};
    case SharedFault::TargetNamedLikeWork:
        // The work file's name is the target's with its last three characters replaced by "tmp".
        // ti92.rom gives ti92.tmp, but ti92.tmp gives itself, and the dump would write over its
        // own target.
        return {.arguments = QStringLiteral("--port {port} --size 1 --output {dir}/ti92.tmp"),
                .exitCode = 2,
                .message = QStringLiteral("its work file would be the target itself")};
    case SharedFault::TargetIsPipe:
        return {.arguments = QStringLiteral("--port {port} --size 1 --output {dir}/roms"),
                .exitCode = 2,
                .message = QStringLiteral("{dir}/roms\" is not a regular file")};
    case SharedFault::EarlierWorkOfAnotherRom:
        // The answer n keeps the earlier blocks only as long as the new ones match. Those of
        // another ROM do not, so the message counts this run's 39 blocks and no earlier ones.
        return {.typed = "n\n",
                .message = QStringLiteral(
                    "no image was written; the work file {dir}/ti92.tmp keeps the 39 blocks "
                    "this run accepted.")};
    case SharedFault::EarlierWorkOfSameRom:
        // The earlier work file holds 64 blocks of the same ROM. The run matched the first 39, so
        // 64 - 39 = 25 stay behind them and are counted separately.
        return {.typed = "n\n",
                .message = QStringLiteral(
                    "no image was written; the work file {dir}/ti92.tmp keeps the 39 blocks "
                    "this run accepted and 25 earlier blocks after them, which this run's "
                    "blocks matched.")};
    case SharedFault::EndlessRejects:
        // A calculator that rejects without end must not keep the run going for good; the count is
        // of one block in a row, not of rejects over the whole dump.
        return {.message = QStringLiteral("rejected the same block 100 times in a row")};
    case SharedFault::NoSuchPort:
        // Exit code 3 stands for a port that fails, while the refusals of a target or an argument
        // give 2. Many rows below rely on that difference to show which check came first.
        return {.exitCode = 3,
                .message = QStringLiteral("Error ! The port {port} could not be opened: No "
                                          "such file or directory.")};
    case SharedFault::BusyPort:
        return {.exitCode = 3,
                .message = QStringLiteral("Error ! The port {port} could not be opened: "
                                          "Permission error while locking the device. "
                                          "Another program is using it")};
    }
    // Reached just for a value without an arm above; it satisfies the compiler that each path
    // returns a row.
    return {};
}

} // namespace

// Makes the row type known to Qt's type system, through which addColumn and QFETCH pass it. It has
// to stand at global scope, before the first use.
Q_DECLARE_METATYPE(Row)

class TestFaultsCli final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with matrix() by the _data suffix and calls matrix() once for a row. The
    // faults shared with the other front end come first, then those that concern the command line
    // alone.
    void matrix_data()
    {
        // The column's name and type have to match the QFETCH in matrix(), which looks the value
        // up by them at run time.
        QTest::addColumn<Row>("row");

        // The scenario and its name come from the shared list and just the expectation is local,
        // so a fault added to that list runs here as well and needs an arm in expected().
        for (const SharedFault fault : kSharedFaults)
            QTest::newRow(faultScenario(fault).name) << withFault(fault, expected(fault));

        QTest::newRow("target folder is a file") << Row{
            .setup = Setup::ParentIsFile,
            .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/roms/ti92.rom"),
            .exitCode = 2,
            .message = QStringLiteral("{dir}/roms is not a folder")};
        // The work file is complete, so the blocks are not the cause: the run fails while it
        // writes the image, hence exit code 5 and not the 2 of a refused target.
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
        // The calculator is ready to send a full ROM, so the missing work file shows that the run
        // ended before it took a block.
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
                       // The link points at a name that does not exist, so the folder looks
                       // present in a listing but cannot be entered.
                       QFile::link(dir.filePath(QStringLiteral("nowhere")),
                                   dir.filePath(QStringLiteral("gone")));
                       // Looked up through the link there is nothing, hence Missing, although the
                       // link itself has to be there after the run.
                       left.specials.insert(QStringLiteral("gone"), FileSystem::Entry::Missing);
                   }};
        // 7 * 2000 image bytes make 2000 blocks, against the 64 of kSmall, which gives the signal
        // a long transfer to land in. What was accepted by then stays in the work file.
        QTest::newRow("hang-up during transfer")
            << Row{.calculator = calculator(makeTestImage(7 * 2000)),
                   .interruptAfter = 300,
                   .signal = SIGHUP,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted."),
                   .kept = Kept::LastInFlight};
        // The signal waits for the prompt to appear, not for a time, so it reaches the program
        // once it is listening. Nothing has arrived by then, and no work file may be left behind.
        QTest::newRow("hang-up while waiting for the calculator")
            << Row{.setup = Setup::SilentPort,
                   .interruptOn = "Please run kelvane",
                   .signal = SIGHUP,
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted."),
                   .noWorkFile = true};
        // A pipe as target is refused here as in the shared fault, so the check does not depend on
        // a port being used.
        QTest::newRow("target is a pipe, from a complete work file")
            << Row{.setup = Setup::TargetIsPipe,
                   .arguments = QStringLiteral("--from-work {dir}/ti92.tmp --size 1 --output "
                                               "{dir}/roms"),
                   .workBlocks = blockCount(kFull.size()),
                   .exitCode = 2,
                   .message = QStringLiteral("{dir}/roms\" is not a regular file")};
        // The closing slash decides: the name is taken as that of a folder, and the run does not
        // pick a file name inside it.
        QTest::newRow("target names a folder")
            << Row{.setup = Setup::TargetIsFolder,
                   .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/roms/"),
                   .exitCode = 2,
                   .message = QStringLiteral("{dir}/roms/\" names a folder, not a file")};
        // 100 blocks are far from the 149797 that a 1 MB image needs, and a partial image is not
        // written.
        QTest::newRow("short work file")
            << Row{.arguments = kRecover,
                   .workBlocks = 100,
                   .exitCode = 5,
                   .message = QStringLiteral("Too few blocks arrived; no image was written.")};
        // The second signal arrives while the first is still being dealt with. It must change
        // neither the exit code nor what the work file keeps.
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
        // The question whether to replace the work file needs a terminal. Without one and without
        // --replace the run refuses, and exit code 2 shows that it did so before it tried the
        // missing port, which would give 3.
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
                       // The file is now expected byte for byte under untouched, so it no longer
                       // counts as this run's work file. The rows below that list the work file as
                       // untouched clear this entry in the same way.
                       left.work.clear();
                   }};
        // The answer n would write the new blocks over the old file from its start. Through a link
        // that would hit the file it leads to, so the run has to end before block 40, where the
        // simulator would give its wrong reply.
        QTest::newRow("work file is a link to another file, kept with n") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 40; }),
            .typed = "n\n",
            .exitCode = 3,
            .message = QStringLiteral("{dir}/ti92.tmp is a symbolic link; the work file is "
                                      "never written through one."),
            .prepare = [](const QDir& dir, Leftovers& left) {
                TestFiles::write(dir.filePath(QStringLiteral("precious")), kEarlier);
                QFile::link(dir.filePath(QStringLiteral("precious")), dir.filePath(left.work));
                // Both names are checked: a write through the link would change the first, and
                // replacing the link with a new file would show under the second.
                left.untouched.insert(QStringLiteral("precious"), kEarlier);
                left.untouched.insert(left.work, kEarlier); // still the link to it
                left.work.clear();
            }};
        // Cutting three characters off "sub/ab" takes the slash as well and leaves "sub", so the
        // work file would be "subtmp", one folder higher than the target.
        QTest::newRow("short target name in a folder")
            << Row{.setup = Setup::NoSuchPort,
                   .arguments = QStringLiteral("--port {port} --size 1 --output {dir}/sub/ab"),
                   .exitCode = 2,
                   .message = QStringLiteral("The file name \"{dir}/sub/ab\" is too short"),
                   .prepare = [](const QDir& dir, Leftovers& left) {
                       QDir(dir).mkdir(QStringLiteral("sub"));
                       // The new folder has to be declared, as it is neither target nor work file
                       // but is still there after the run.
                       left.specials.insert(QStringLiteral("sub"), FileSystem::Entry::Folder);
                       // What the work file's name would have been: the user's own file.
                       left.untouched.insert(QStringLiteral("subtmp"), kEarlier);
                       left.target = QStringLiteral("sub/ab");
                       left.earlier.reset();
                       left.work.clear();
                   }};
        // With --replace the earlier blocks may go only for a dump that gets under way. A port
        // that does not open ends the run first, and the file must read as before.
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
        // The first line is the plain error; the bracketed part after the line break gives the
        // cause, which the four shared faults with this message do not check.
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
                       // The third byte loses bit 7, which the packed form sets on each byte.
                       // Unpacking stops at step 2, the first to read it, and the run reports that
                       // as an overflow.
                       damaged[2] = 0x7f;
                       left.untouched.insert(left.work, damaged);
                       left.work.clear();
                   }};
        // A second dump confirms the first: every block is compared as it arrives.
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
                       // The row expects neither an image nor a work file, so both entries are
                       // emptied.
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
        // The reverse case: --size 2 with 149797 blocks. Taken at its word, the size would make
        // the file look too short; the number of blocks makes it a complete 1 MB ROM.
        QTest::newRow("work file of a 1 MB ROM, 2 MB given: the 1 MB image")
            << Row{.calculator = calculator(kFull),
                   .arguments = QStringLiteral(
                       "--from-work {dir}/ti92.tmp --size 2 --output {dir}/ti92.rom"),
                   .exitCode = 0,
                   .message = QStringLiteral("The work file holds the blocks of a 1 MB ROM (ROM "
                                             "v1.x), not of 2 MB: the image is 1 MB."),
                   .imageWritten = true,
                   .prepare = workFileHolding(packImage(kFull))};
        // 8 * 200000 bytes cut the file at a block boundary. 200000 lies between 149797 and
        // 299594, so neither size fits, and the run refuses instead of guessing.
        QTest::newRow("work file between a 1 MB and a 2 MB ROM, 1 MB given: refused")
            << Row{.arguments = kRecover,
                   .exitCode = 5,
                   .message = QStringLiteral("The work file holds 200000 blocks: more than a 1 MB "
                                             "ROM has (149797) and fewer than a 2 MB ROM needs "
                                             "(299594)."),
                   .prepare = workFileHolding(packImage(kFullV2).first(8 * 200000))};
        QTest::newRow("target is a dangling link, refused before the port opens") << Row{
            .setup = Setup::NoSuchPort,
            .exitCode = 2,
            .message = QStringLiteral("\"{dir}/ti92.rom\" is a symbolic link to "
                                      "\"/nonexistent-dir/r.rom\", which leads to no file"),
            .noWorkFile = true,
            .prepare = [](const QDir& dir, Leftovers& left) {
                // The folder of the link's goal does not exist either, so a write through the link
                // could not create the file.
                QFile::link(QStringLiteral("/nonexistent-dir/r.rom"), dir.filePath(left.target));
                left.specials.insert(left.target, FileSystem::Entry::Missing);
                // The target's name is taken by the link, so there is no earlier image whose bytes
                // could be compared.
                left.earlier.reset();
            }};
        QTest::newRow("target is a loop of links, refused before the port opens")
            << Row{.setup = Setup::NoSuchPort,
                   .exitCode = 2,
                   .message = QStringLiteral("\"{dir}/ti92.rom\" is a symbolic link to "
                                             "\"ti92.rom\", which leads to no file"),
                   .noWorkFile = true,
                   .prepare = [](const QDir& dir, Leftovers& left) {
                       // The link's text is the bare name ti92.rom, which is looked up in the
                       // link's own folder and so leads back to itself. The message quotes that
                       // text as it stands, without the folder.
                       QFile::link(left.target, dir.filePath(left.target));
                       left.specials.insert(left.target, FileSystem::Entry::Missing);
                       left.earlier.reset();
                   }};
        // The emoji takes two UTF-16 units in a QString but counts as one character. Cutting three
        // characters leaves "a" and gives atmp; cutting three units would split the pair and leave
        // half of it in the name.
        QTest::newRow("an emoji among the last three characters of the target") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.wrongReplyAt = 40; }),
            .arguments = QStringLiteral("--port {port} --size 1 --output "
                                        "{dir}/a\U0001F600xy"),
            .message = QStringLiteral("the work file {dir}/atmp keeps the 39 blocks"),
            .prepare = [](const QDir&, Leftovers& left) {
                left.target = QStringLiteral("a\U0001F600xy");
                left.work = QStringLiteral("atmp");
                left.earlier.reset();
            }};
        // The typed blank is neither y nor n, so the question is still open when the signal comes.
        // Exit code 130 with a port that does not exist also shows that the question is asked
        // before the port is opened.
        QTest::newRow("SIGTERM while the replace question waits")
            << Row{.setup = Setup::NoSuchPort,
                   .interruptOn = "[y/n]",
                   .signal = SIGTERM,
                   .typed = " ",
                   .exitCode = 130,
                   .message = QStringLiteral(
                       "Replace existing file - {dir}/ti92.rom?\nThe work file {dir}/ti92.tmp is "
                       "already there: it holds 64 blocks of 8 bytes.\nYes throws its blocks away "
                       "once the first block of the new dump arrives.\nNo keeps it: the new "
                       "blocks are written over it from its start, and its blocks stay only as "
                       "long as the new ones match them. [y/n] \nInterrupted."),
                   .prepare = workFileHolding(packImage(kSmall))};
        // The silent port does open, and the run gets as far as its prompt. That must not cost the
        // old blocks yet: they go when the first new block arrives, so the message still counts
        // 149797.
        QTest::newRow("--replace, then Ctrl-C before the first block: the old work file stays")
            << Row{.setup = Setup::SilentPort,
                   .arguments = kDump + QStringLiteral(" --replace"),
                   .interruptOn = "Please run kelvane",
                   .exitCode = 130,
                   .message = QStringLiteral("Interrupted.\nbrevin-cli: no image was written; the "
                                             "work file {dir}/ti92.tmp keeps its 149797 earlier "
                                             "blocks; this run accepted none."),
                   .prepare = workFileHolding(packImage(kFull))};
    }

    void matrix()
    {
        // Finds the value by the variable's name, so renaming it means renaming the column in
        // matrix_data() too.
        QFETCH(Row, row);
        runCliFaultRow(row);
    }

    // A name that is not valid UTF-8 must reach the file system byte for byte or not at
    // all: decoded, it would name the file of the replacement character.
    void namesThatAreNotUtf8()
    {
        QTemporaryDir dir;
        // This file lies exactly where a lossy decoding would send the output, so its bytes show
        // whether that happened.
        const QString replacement = dir.filePath(QStringLiteral("\uFFFD.rom"));
        TestFiles::write(replacement, kEarlier);
        const QString work = dir.filePath(QStringLiteral("w.tmp"));
        TestFiles::write(work, packImage(kFull));
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks the other locale variables. In a Latin-1 locale the byte 0xFE would be a
        // valid letter and there would be nothing to refuse.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        cli.setProcessEnvironment(environment);
        // Through the shell: the test's own arguments are text and cannot carry the byte.
        startCli(cli,
                 {QStringLiteral("-c"),
                  QStringLiteral("exec \"$0\" --from-work \"$1\" --size 1 --output "
                                 "\"$(printf '%s/\\376.rom' \"$2\")\""),
                  cliProgram(), work, dir.path()},
                 QStringLiteral("/bin/sh"));
        // After -c and the script, sh numbers its arguments from $0: the program, the work file
        // and the folder. printf turns octal 376 into the byte 0xFE, and exec puts the program in
        // the shell's place, so this exit code is the program's own.
        const CliRun run = finishCli(cli);
        QCOMPARE(run.exitCode, 2);
        // The byte is shown as the text \xfe, so the message itself stays valid UTF-8 and can be
        // read on a terminal.
        QVERIFY2(run.err.contains("the argument \"" + QFile::encodeName(dir.path()) +
                                  "/\\xfe.rom\" is not valid in the system's file-name encoding"),
                 run.err.constData());
        QCOMPARE(TestFiles::read(replacement), kEarlier);
        // The replacement file and the work file; a third would be an image written under some
        // other spelling of the name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // a.rom and a.bin share the work file a.tmp: while one dump holds it, another is
    // refused before its port opens, --replace or not, and the first one's blocks stay.
    void oneWorkFileTwoDumps()
    {
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("a.tmp"));
        const QByteArray earlier = packImage(kSmall);
        TestFiles::write(work, earlier);
        Terminal line; // nothing is ever sent: the first run waits for the calculator
        QVERIFY(line.isValid());
        Terminal input;
        // Typed before the program starts: the terminal holds the line until the question is asked
        // and reads it.
        QVERIFY(input.isValid() && input.type("n\n")); // keep the earlier blocks
        QProcess first;
        first.setReadChannel(QProcess::StandardError);
        // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test itself.
        const int inputFd = ::open(QFile::encodeName(input.path()).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(inputFd >= 0);
        // Runs in the child between fork and exec, where little more than plain system calls is
        // allowed. It puts the terminal in place of stdin, so that the program finds someone to
        // ask.
        first.setChildProcessModifier([inputFd] { ::dup2(inputFd, STDIN_FILENO); });
        startCli(first, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/a.rom"),
                                     dir.path(), line.path()));
        // The child needs the descriptor until its dup2 is done, so the test's copy is closed once
        // the start is confirmed.
        QVERIFY(first.waitForStarted());
        ::close(inputFd);
        const QByteArray said = stderrUntil(first, "Please run kelvane");
        // The prompt means that the question is answered, the port is open and the work file is
        // held. Started sooner, the second run could get to the file first.
        QVERIFY2(said.contains("Please run kelvane"), said.constData());

        const CliRun second = runCliProcess(cliArguments(
            QStringLiteral("--port {dir}/no-such-port --size 1 --output {dir}/a.bin --replace"),
            dir.path()));
        QCOMPARE(second.exitCode, 3);
        // A missing port gives exit code 3 too, so the text is what shows that the work file was
        // checked before the port.
        QVERIFY2(
            second.err.contains(
                QStringLiteral("The work file %1 is in use by another dump").arg(work).toUtf8()),
            second.err.constData());
        // The second run carried --replace, which must not have emptied the file before it noticed
        // the other dump.
        QCOMPARE(TestFiles::read(work), earlier);

        // The refusal must leave the first run alone: it still waits, and it ends just because of
        // the signal sent next.
        QCOMPARE(first.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(first.processId()), SIGINT);
        QCOMPARE(finishCli(first, 20s).exitCode, 130);
        QCOMPARE(TestFiles::read(work), earlier);
        // No image under either name, and no helper file for the lock that a later run could
        // stumble over.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.tmp"});
    }

    // The README recommends the stable links in /dev/serial/by-id: two names for one
    // adapter are normal, and root passes the kernel's exclusive mode.
    void oneDeviceUnderTwoNames()
    {
        QTemporaryDir dir;
        Terminal line; // nothing is ever sent: the first run waits for the calculator
        QVERIFY(line.isValid());
        // The link stands in for a second name of the device; the first run gets the real path and
        // the second gets this link.
        const QString link = dir.filePath(QStringLiteral("by-id"));
        QVERIFY(QFile::link(line.path(), link));
        QProcess first;
        first.setReadChannel(QProcess::StandardError);
        startCli(first, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/a.rom"),
                                     dir.path(), line.path()));
        const QByteArray said = stderrUntil(first, "Please run kelvane");
        QVERIFY2(said.contains("Please run kelvane"), said.constData());

        QProcess second;
        // The target is b.rom, so the two runs have different work files and the device is the one
        // thing they share.
        startCli(second, cliArguments(QStringLiteral("--port {port} --size 1 --output {dir}/b.rom"),
                                      dir.path(), link));
        const CliRun refused = finishCli(second, 20s);
        QCOMPARE(refused.exitCode, 3);
        // The message names the port as it was given, by the link and not by the path it leads to,
        // so the user recognises it.
        QVERIFY2(refused.err.contains(
                     QStringLiteral("Error ! The port %1 could not be opened: Permission error "
                                    "while locking the device. Another program is using it")
                         .arg(link)
                         .toUtf8()),
                 refused.err.constData());
        // The port is refused before a work file is created, so the failed run leaves no trace.
        QVERIFY(!TestFiles::exists(dir.filePath(QStringLiteral("b.tmp"))));

        // The first run keeps the device through the second one's attempt, and SIGINT still ends
        // it in the usual way.
        QCOMPARE(first.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(first.processId()), SIGINT);
        QCOMPARE(finishCli(first, 20s).exitCode, 130);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it
// brings in the code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFaultsCli)
#include "test_faults_cli.moc"
