// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DumpHarness.h"
#include "support/FaultSetUps.h"
#include "support/NothingLost.h"
#include "support/SharedFaults.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

using namespace FaultImages;

// One fault and what the window's dump must show of it. The defaults describe a transfer that
// fails with a single error box, ends the program and keeps the accepted blocks, so a row names
// just its departures from that. matrix() arranges the fault, runs the dump and compares.
struct Row
{
    // The part of the fault that lies outside the calculator, such as a locked folder or a busy
    // port. matrix() acts on it before or during the dump.
    Setup setup = Setup::None;
    // With an empty image no calculator is started, and the dump is pointed at a port that does
    // not exist.
    SimulatorOptions calculator{};
    SizeChoice size = SizeChoice::RomV1;
    // Rows about silence shorten this, so that the test does not sit through the real waiting
    // time.
    std::chrono::milliseconds blockTimeout = DumpTimings{}.blockTimeout;
    int interruptAfter = 0; // the program is ended, as by Ctrl-C, after this many accepted blocks
    // For Interrupted, matrix() expects no box and quit code 130, and looks at none of message,
    // platformFailure and programEnds.
    DumpResult::End end = DumpResult::End::TransferFailed;
    // The "Error !" box's text ({target} filled in); of a platform failure a part of it.
    QString message{};
    // Such a text comes partly from the system, so matrix() looks for the message inside it
    // instead of comparing the whole.
    bool platformFailure = false;
    // True expects quit code 1. False expects -1, the harness's value when the program was not
    // told to end.
    bool programEnds = true; // rather than back to the main window
    Kept kept = Kept::Accepted;
    // In the work file before the dump, kept there as after "No" to the replace question.
    QByteArray earlierWork{};
    // The file then moves from the work file's expectations to the untouched ones and must keep
    // its exact bytes.
    bool earlierWorkStays = false; // every block of the dump matched it, so it stays whole
};

// What the window's dump shows of a fault both front ends meet.
Row expected(SharedFault fault)
{
    using End = DumpResult::End;
    const QString datas2 = QStringLiteral("Error receiving Datas 2");
    // The first group of faults differs in what happens on the way but ends alike, so the cases
    // share one expectation. The switch has no default label, which lets a compiler warn about a
    // fault that has no case.
    switch (fault) {
    case SharedFault::JunkBetweenBlocks:
    case SharedFault::RejectedAnyway:
    case SharedFault::SlowJitterySender:
    case SharedFault::WrongFirstReply:
    case SharedFault::EarlierWorkOfAnotherRom:
    case SharedFault::EarlierWorkOfSameRom:
        return {.message = datas2};
    case SharedFault::DeviceVanishes:
        return {.message = QStringLiteral("hung up or was unplugged."), .platformFailure = true};
    case SharedFault::WorkFileRefusesBlock:
        return {.message = QStringLiteral("File too large"), .platformFailure = true};
    case SharedFault::InterruptDuringTransfer:
        // No message, since an interrupted dump shows no box.
        return {.end = End::Interrupted};
    case SharedFault::TargetNamedLikeWork:
        // A refusal leaves the user in the main window to choose again, so the program does not
        // end. matrix() puts the real path in place of {target}.
        return {.end = End::Refused,
                .message = QStringLiteral(
                    "\"{target}\" cannot be the target file: its work file would be the "
                    "target itself. Choose a name that does not end in \"tmp\"."),
                .programEnds = false};
    case SharedFault::TargetIsPipe:
        return {.end = End::Refused,
                .message = QStringLiteral("\"{target}\" is not a regular file but a device, a "
                                          "pipe or a socket; brevin writes only regular files. "
                                          "Choose a file name for the ROM image."),
                .programEnds = false};
    case SharedFault::EndlessRejects:
        return {.message = QStringLiteral("The calculator rejected the same block 100 times "
                                          "in a row. Check the link cable, then start again."),
                .programEnds = false};
    case SharedFault::NoSuchPort:
        return {.end = End::PortFailed,
                .message = QStringLiteral("No such file or directory"),
                .platformFailure = true,
                .programEnds = false};
    // matrix() holds the port open with a second QSerialPort, and the expected words are the part
    // of the error text that tells of the lock.
    case SharedFault::BusyPort:
        return {.end = End::PortFailed,
                .message = QStringLiteral("locking the device"),
                .platformFailure = true,
                .programEnds = false};
    }
    // A fault without a case ends up here and is compared with an empty message, so it shows as a
    // failing row.
    return {};
}

// What the folder must hold after a row's dump.
Leftovers expectedLeftovers(const Row& row, const QString& folder, int accepted)
{
    // The ordinary case first: an earlier image under the target's name and the work file beside
    // it. The conditions below change just what a set-up makes different.
    Leftovers left{.folder = folder,
                   .target = QStringLiteral("ti92.rom"),
                   .work = QStringLiteral("ti92.tmp"),
                   .image = row.calculator.image,
                   .accepted = accepted,
                   .kept = row.kept,
                   .earlier = kEarlier};
    // Target and work file are one name here, so a single file is expected, and it still holds the
    // earlier image that matrix() wrote there.
    if (row.setup == Setup::TargetIsWork) {
        left.target = left.work;
        left.work.clear();
    }
    // The target is the pipe or folder roms, and matrix() writes no earlier image for these
    // set-ups. What must remain is an entry of the same kind under that name.
    if (row.setup == Setup::TargetIsPipe || row.setup == Setup::TargetIsFolder) {
        left.earlier.reset();
        left.specials.insert(QStringLiteral("roms"), row.setup == Setup::TargetIsPipe
                                                         ? FileSystem::Entry::Other
                                                         : FileSystem::Entry::Folder);
    }
    // The name is used as the key before it is cleared. Left set, the file would also be judged as
    // a work file holding this dump's accepted blocks.
    if (row.earlierWorkStays) {
        left.untouched.insert(left.work, row.earlierWork);
        left.work.clear();
    }
    return left;
}

// Processor time of the calling thread alone, so work done in other threads is not charged to the
// dump.
double threadCpuSeconds()
{
    // Zeroed, so that a failed call gives 0 and not a random time.
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    // Seconds and nanoseconds joined: 2 s and 500000000 ns give 2.5.
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

} // namespace

// At global scope because the macro specializes a Qt template. Row is still found here, as names
// in an unnamed namespace are visible in the rest of the source file.
Q_DECLARE_METATYPE(Row)

class TestFaultsCore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matrix_data()
    {
        using End = DumpResult::End;
        const QString datas2 = QStringLiteral("Error receiving Datas 2");
        QTest::addColumn<Row>("row");

        // Each shared fault brings its own name and set-up, and expected() adds what this front
        // end shows of it. A fault added to kSharedFaults thus gets a row here without further
        // code.
        for (const SharedFault fault : kSharedFaults)
            QTest::newRow(faultScenario(fault).name) << withFault(fault, expected(fault));
        // 400 blocks of 7 bytes, of which 2 % are 8 blocks. The wrong reply at block 400 gives the
        // run its ending, and matrix() then compares the calculator's count of mismatches with the
        // number of corrupted blocks.
        QTest::newRow("2 % of 400 blocks corrupted in transit")
            << Row{.calculator = calculator(makeTestImage(7 * 400),
                                            [](SimulatorOptions& o) {
                                                o.corruptInTransit = every(50, 400);
                                                o.wrongReplyAt = 400;
                                            }),
                   .message = datas2};
        // The text is made from the timeout: 500 ms must read as 0.5 seconds.
        QTest::newRow("silence after 5 blocks") << Row{
            .calculator = calculator(kSmall, [](SimulatorOptions& o) { o.silenceAfter = 5; }),
            .blockTimeout = 500ms,
            .message = QStringLiteral("No block arrived from the calculator for 0.5 "
                                      "seconds. Check the link cable, then start again.")};
        // Only silence after exactly the blocks of a ROM is the calculator's end.
        QTest::newRow("2 MB chosen, silence one block past a 1 MB ROM")
            << Row{.calculator = calculator(makeTestImage(2097152),
                                            [](SimulatorOptions& o) { o.silenceAfter = 149798; }),
                   .size = SizeChoice::RomV2,
                   .blockTimeout = 1000ms,
                   .message = QStringLiteral("No block arrived from the calculator for 1 "
                                             "seconds. Check the link cable, then start again.")};
        // The lock comes after the first accepted block, so the transfer itself gets through and
        // the failure shows when the image is to be made, as UnpackFailed.
        QTest::newRow("target folder locked while blocks arrive")
            << Row{.setup = Setup::LockedFolder,
                   .calculator = calculator(kFull),
                   .end = End::UnpackFailed,
                   .message = FolderLock::refusal(),
                   .platformFailure = true};
        QTest::newRow("target is a folder")
            << Row{.setup = Setup::TargetIsFolder,
                   .end = End::Refused,
                   .message = QStringLiteral(
                       "\"{target}\" is a folder. Choose a file name for the ROM image."),
                   .programEnds = false};
    }

    // The steps are: lay out the files, start the calculator or name a missing port, choose the
    // target, run the dump under a watching timer, then compare the ending, the boxes, the port
    // and the folder.
    void matrix()
    {
        QFETCH(Row, row);
        DumpHarness dump;
        dump.settings.blockTimeout = row.blockTimeout;
        const QString work = dump.dir.filePath(QStringLiteral("ti92.tmp"));
        // With this set-up the earlier image lies under the .tmp name, since that name is the
        // target.
        if (row.setup == Setup::TargetIsWork)
            TestFiles::write(work, kEarlier);
        if (!row.earlierWork.isEmpty())
            TestFiles::write(work, row.earlierWork);
        if (!row.calculator.image.isEmpty())
            QVERIFY(dump.startCalculator(row.calculator, row.size));
        else
            dump.choose(dump.dir.filePath(QStringLiteral("no-such-port")), SizeChoice::RomV1);
        const QString special = dump.dir.filePath(QStringLiteral("roms"));
        if (row.setup == Setup::TargetIsWork) {
            dump.choices.target = work;
        } else if (row.setup == Setup::TargetIsPipe || row.setup == Setup::TargetIsFolder) {
            QVERIFY(makeSpecialTarget(row.setup, special));
            dump.choices.target = special;
        } else {
            // An earlier image, which expectedLeftovers() looks for after the dump.
            TestFiles::write(dump.choices.target, kEarlier);
        }

        // Declared outside the condition so that it keeps the port open until the test returns.
        // Inside, it would be closed before the dump began.
        QSerialPort holder;
        if (row.setup == Setup::BusyPort) {
            holder.setPortName(dump.calculator->ptyPath());
            QVERIFY(holder.open(QIODevice::ReadWrite));
        }
        // Locked once blocks flow: a folder locked before the start is refused at once.
        std::optional<FolderLock> lock;

        QElapsedTimer wall;
        qint64 intactMs = 0; // the last moment the cable was seen in place
        double cpuWhenIntact = threadCpuSeconds();
        // With an interval of 0 the timer fires whenever the event loop has nothing else to do, so
        // the faults below strike while dump.run() is at work. Its slot captures local variables
        // by reference.
        QTimer watch; // fires at the dump's event pumps
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            const int accepted = dump.calculator ? dump.calculator->acceptedBlocks() : 0;
            // At least, not exactly: several blocks may be accepted between two firings, and an
            // equal count could be missed.
            if (row.interruptAfter > 0 && accepted >= row.interruptAfter)
                dump.programEnd.end(130);
            if (row.setup == Setup::LockedFolder && accepted > 0 && !lock)
                lock.emplace(dump.dir.path());
            // The simulator pulls the cable as soon as the next checksum arrives.
            if (accepted < row.calculator.vanishAfter) {
                // Both readings move forward until the cable goes and then stay, so the
                // differences taken later cover just the time after it.
                intactMs = wall.elapsed();
                cpuWhenIntact = threadCpuSeconds();
            }
        });
        // An optional, so that the limit can begin right before the run and be lifted right after
        // it. The files of the set-up and the later checks then stay outside it.
        std::optional<FileSizeLimit> limit;
        if (row.setup == Setup::FileSizeLimit)
            limit.emplace(kFileSizeLimit);
        // Started before the timer, whose slot reads the elapsed time.
        wall.start();
        watch.start();
        const DumpResult result = dump.run();
        // Both clocks are read straight after the run, so that the clean-up and the comparisons do
        // not count as detection time.
        const qint64 endedMs = wall.elapsed();
        const double cpuAtEnd = threadCpuSeconds();
        watch.stop();
        limit.reset();
        // Whether the lock holds is known only now, because it was taken during the run. Without
        // it the dump would have succeeded, and the comparisons below would blame the program.
        if (lock && !lock->holds())
            QSKIP("this file system cannot lock a folder");

        QCOMPARE(result.end, row.end);
        const QList<ScriptedPrompts::Box>& boxes = dump.prompts.boxes();
        if (row.end == DumpResult::End::Interrupted) {
            QVERIFY(boxes.isEmpty());
            QCOMPARE(dump.quitCode, 130);
        } else {
            // Checked first because first() on an empty list is not allowed.
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().title, QStringLiteral("Error !"));
            // A copy, since replace() changes the string it is called on and the row is const here
            // or not by chance of the macro.
            const QString message =
                QString(row.message).replace(QStringLiteral("{target}"), dump.choices.target);
            if (row.platformFailure)
                QVERIFY2(boxes.first().text.contains(message), qPrintable(boxes.first().text));
            else
                QCOMPARE(boxes.first().text, message);
            QCOMPARE(result.platformFailure, row.platformFailure);
            QCOMPARE(dump.quitCode, row.programEnds ? 1 : -1);
        }
        // Whatever the ending, the port must be free for the next attempt.
        QVERIFY(!dump.port.portOpen());
        // Each corrupted block must be noticed exactly once. A higher count would mean that a
        // block was also damaged or misjudged when sent again, and rows without corruption expect
        // 0.
        if (dump.calculator)
            QCOMPARE(dump.calculator->checksumMismatches(),
                     static_cast<int>(row.calculator.corruptInTransit.size()));
        if (row.calculator.vanishAfter > 0) {
            // From the last sight of the cable in place: an upper bound.
            const double seconds = static_cast<double>(endedMs - intactMs) / 1000;
            const double cpu = cpuAtEnd - cpuWhenIntact;
            QVERIFY2(seconds < 3, qPrintable(QStringLiteral("detected after %1 s").arg(seconds)));
            // The allowance tells waiting from spinning. After 2 s it is 1.25 s, while a loop that
            // never sleeps would use nearly 2 s. Below half a second even such a loop stays under
            // the limit, so short detections are not judged.
            QVERIFY2(cpu < 0.25 + 0.5 * seconds,
                     qPrintable(QStringLiteral("%1 s CPU in %2 s").arg(cpu).arg(seconds)));
        }

        // The count is read after the dump has ended, so it covers the blocks accepted up to the
        // last moment.
        const QStringList lost = nothingLost(expectedLeftovers(
            row, dump.dir.path(), dump.calculator ? dump.calculator->acceptedBlocks() : 0));
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestFaultsCore)
#include "test_faults_core.moc"
