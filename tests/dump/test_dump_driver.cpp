// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/DumpDriver.h"
#include "platform/PlatformFailure.h"
#include "support/DumpHarness.h"
#include "support/FaultSetUps.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

// Runs whole dumps through the driver, from checking the user's choices to the finished ROM file,
// against a simulated calculator and scripted message boxes. Each test sets up the harness, starts
// a calculator if it needs one, applies its own settings and then runs the dump. It then looks at
// the result, the boxes, the quit code, and whether the port and the work file were released. The
// choices, the state and the open files are shared between the harness and the driver, so what a
// test leaves in them is what the driver meets.
constexpr qint64 kOneMegabyte = 1048576;
constexpr std::chrono::seconds kStallLimit{120};

bool errorBox(const ScriptedPrompts& prompts, const QString& text)
{
    // The count is tested first, so first() is never reached on an empty list, and a second box
    // makes the check fail too.
    return prompts.boxes().size() == 1 && prompts.boxes().first().text == text &&
           prompts.boxes().first().title == QStringLiteral("Error !") &&
           prompts.boxes().first().style == MessageStyle::Plain;
}

} // namespace

class TestDumpDriver final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In the port and size columns -1 means nothing chosen. The first row lacks everything and
    // expects the message about the size, so that check must come before those for the port and
    // the target.
    void validation_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("workOpen");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing chosen") << -1 << -1 << "" << false << "Please choose a ROM size.";
        QTest::newRow("port only") << 0 << -1 << "" << false << "Please choose a ROM size.";
        QTest::newRow("size only") << -1 << 1 << "t.rom" << true << "Select your COM port.";
        QTest::newRow("no target") << 0 << 0 << "" << false << "Choose a target file.";
        // Rows count from 0, so the table's size is the first index past its end.
        QTest::newRow("a size row the table lacks")
            << 0 << int(kRomSizes.size()) << "t.rom" << true << "Please choose a ROM size.";
        const QString howToChoose = QStringLiteral(
            "Choose a target file. Click the target field, or press Enter in it, to choose the "
            "file the ROM goes into.");
        // A target name alone is not enough: without an open work file the user is told how to
        // choose the file, whether the name was typed or left from before.
        QTest::newRow("work file closed by an earlier report")
            << 0 << 0 << "t.rom" << false << howToChoose;
        QTest::newRow("name typed, never chosen") << 0 << 0 << "typed.rom" << false << howToChoose;
    }

    void validation()
    {
        QFETCH(int, port);
        QFETCH(int, size);
        QFETCH(QString, target);
        QFETCH(bool, workOpen);
        QFETCH(QString, text);
        DumpHarness dump;
        if (workOpen)
            openWorkFile(dump.files, dump.dir.filePath(QStringLiteral("t.tmp")));
        // The column counts ports from 0 and PortChoice::com() from 1, so 0 becomes com(1).
        dump.choices.port = port < 0 ? PortChoice() : PortChoice::com(port + 1);
        dump.choices.size = sizeChoiceAt(size);
        dump.choices.target = target;

        const DumpResult result = dump.run();
        QCOMPARE(result.end, DumpResult::End::Refused);
        QVERIFY(errorBox(dump.prompts, text));
        QVERIFY(!dump.port.portOpen());
        // Some rows start with the work file open, so a refusal has to close it and not merely
        // leave it alone.
        QVERIFY(!dump.files.isOpen(FileRole::Work));
        QVERIFY(!dump.state.isShown());
        // -1 stands for no request to quit: the user is still in the window and can correct the
        // choice.
        QCOMPARE(dump.quitCode, -1);
    }

    void aTargetTypedOverTheWorkFileIsRefused()
    {
        DumpHarness dump;
        dump.choose(QStringLiteral("/dev/null"), SizeChoice::RomV1);
        // Changed after choose(), so that the target now names the very file that is open as the
        // work file. Going on would have the dump write its result over its own source.
        dump.choices.target = dump.work;
        QCOMPARE(dump.run().end, DumpResult::End::Refused);
        QVERIFY(TestFiles::exists(dump.work));
        QVERIFY(!dump.port.portOpen());
    }

    void aPortThatCannotBeOpenedReturnsToTheWindow()
    {
        DumpHarness dump;
        dump.choose(QStringLiteral("/dev/brevin-no-such-port"), SizeChoice::RomV1);
        const DumpResult result = dump.run();
        QCOMPARE(result.end, DumpResult::End::PortFailed);
        QVERIFY(result.platformFailure);
        // The box must show the very text the result carries.
        QVERIFY(errorBox(dump.prompts, result.message));
        QVERIFY(!dump.files.isOpen(FileRole::Work));
        QCOMPARE(dump.quitCode, -1);
    }

    void aProtocolFailureEndsTheProgramAndKeepsAcceptedBlocks()
    {
        DumpHarness dump;
        SimulatorOptions options;
        options.image = makeTestImage(kOneMegabyte);
        // Blocks 1 and 2 are accepted before the wrong reply. That gives the 2 in the message, a
        // position of 2 x 7 = 14 and 2 x 8 = 16 bytes in the work file.
        options.wrongReplyAt = 3;
        QVERIFY(dump.startCalculator(options, SizeChoice::RomV1));
        dump.state.setPosition(500000); // left over from an earlier dump

        const DumpResult result = dump.run();
        QCOMPARE(result.end, DumpResult::End::TransferFailed);
        QVERIFY(errorBox(dump.prompts, QStringLiteral("Error receiving Datas 2")));
        // Unlike a refused choice or a port that cannot be opened, this failure asks the program
        // to quit, with code 1.
        QCOMPARE(dump.quitCode, 1);
        QVERIFY(!dump.port.portOpen());
        QVERIFY(!dump.files.isOpen(FileRole::Work));
        QCOMPARE(dump.state.position(), 14.0f); // counted from 0, not from 500000
        QCOMPARE(TestFiles::read(dump.work), packImage(options.image).first(16));
    }

    void payloadsThatCannotBeWrittenAtTheEndAreReportedBesideTheFailure()
    {
        DumpHarness dump;
        SimulatorOptions options;
        options.image = makeTestImage(kOneMegabyte);
        options.vanishAfter = 40;
        QVERIFY(dump.startCalculator(options, SizeChoice::RomV1));
        // The first payload is written at once, the next 39 are still held when the
        // cable goes; the disk then takes 30 of them.
        dump.settings.payloadsHeldAtMost = std::chrono::hours(1);
        dump.settings.pumpGap = std::chrono::hours(1);
        // Held in an optional so that the limit can be lifted as soon as the dump returns, before
        // the checks run.
        std::optional<FileSizeLimit> limit(std::in_place, kFileSizeLimit);
        const DumpResult result = dump.run();
        limit.reset();

        QCOMPARE(result.end, DumpResult::End::TransferFailed);
        QCOMPARE(dump.prompts.boxes().size(), 1);
        const QString text = dump.prompts.boxes().first().text;
        // Both failures must be in the one box, the lost device first and the failed write after
        // it, with the system's own reason at the end.
        QVERIFY2(text.startsWith(QStringLiteral("The device on ")) &&
                     text.contains(QStringLiteral("hung up or was unplugged.\nThe last blocks "
                                                  "could not be written to the work file ")) &&
                     text.contains(dump.work) && text.endsWith(QStringLiteral("File too large")),
                 qPrintable(text));
        QVERIFY(!dump.files.isOpen(FileRole::Work));
        // The file is filled right up to the limit: what could still be written is kept, even
        // though the rest was lost.
        QCOMPARE(TestFiles::read(dump.work).size(), kFileSizeLimit);
    }

    void endlessRejectsGiveUpAndReleaseThePort()
    {
        DumpHarness dump;
        SimulatorOptions options;
        options.image = makeTestImage(kOneMegabyte);
        options.endlessRejectsOf = 2;
        QVERIFY(dump.startCalculator(options, SizeChoice::RomV1));
        // Block 2 is rejected without end, so only this limit can stop the dump. The message must
        // give the same number.
        dump.settings.rejectLimit = 5;

        const DumpResult result = dump.run();
        QCOMPARE(result.end, DumpResult::End::TransferFailed);
        QVERIFY(result.message.contains(QStringLiteral("5 times")));
        QCOMPARE(dump.quitCode, -1); // back to the window
        QVERIFY(!dump.port.portOpen());
        dump.port.setPortOpen(true); // a retry can open it
    }

    void theStartButtonRefusesClicksWhileADumpRuns()
    {
        DumpHarness dump;
        SimulatorOptions options;
        options.image = makeTestImage(kOneMegabyte);
        options.wrongReplyAt = 1;
        QVERIFY(dump.startCalculator(options, SizeChoice::RomV1));
        // Built here and not through run(), because the second click has to reach the same driver
        // while its first dump is still going.
        DumpDriver driver({dump.port, dump.files, dump.prompts, dump.pump, dump.programEnd,
                           dump.state, dump.choices},
                          dump.settings);
        std::optional<DumpResult> nested;
        // Called while the outer dump shows its failure box, so the inner dump() starts in the
        // middle of it. A failed check in here leaves only the lambda; nested then stays empty and
        // the test fails below.
        dump.prompts.setOnBox([&](const ScriptedPrompts::Box&) {
            QVERIFY(dump.choices.running);
            nested = driver.dump();
        });
        driver.dump();
        QVERIFY(nested);
        QCOMPARE(nested->end, DumpResult::End::Busy);
        // The flag must be cleared once the outer dump is over, or no later dump could start.
        QVERIFY(!dump.choices.running);
    }

    void endingTheProgramDuringTheWaitReleasesEverything()
    {
        DumpHarness dump;
        SimulatorOptions options;
        options.image = makeTestImage(kOneMegabyte);
        options.silenceAfter = 2;
        QVERIFY(dump.startCalculator(options, SizeChoice::RomV1));
        // As if the user closed a window while the dump waits for the next block.
        QTimer::singleShot(300, [&] { dump.programEnd.end(); });

        // An end the user asked for is no error, so no box may appear, but the port and the file
        // are released and the two accepted blocks kept.
        QCOMPARE(dump.run().end, DumpResult::End::Interrupted);
        QVERIFY(dump.prompts.boxes().isEmpty());
        QVERIFY(!dump.port.portOpen());
        QVERIFY(!dump.files.isOpen(FileRole::Work));
        QCOMPARE(TestFiles::read(dump.work), packImage(options.image).first(16));
    }

    void aWholeDumpGivesTheImage_data()
    {
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<int>("junk");
        QTest::addColumn<int>("corruptEvery");
        QTest::addColumn<bool>("workGone"); // another program removed the work file meanwhile
        QTest::newRow("clean, reply and block in one write") << "joined" << 0 << 0 << false;
        QTest::newRow("junk and corrupted blocks, split writes") << "split" << 3 << 997 << false;
        // The image is whole all the same: a success, the work file only a warning.
        QTest::newRow("work file removed by another program") << "joined" << 0 << 0 << true;
    }

    void aWholeDumpGivesTheImage()
    {
        QFETCH(QString, delivery);
        QFETCH(int, junk);
        QFETCH(int, corruptEvery);
        QFETCH(bool, workGone);
        DumpHarness dump;
        SimulatorOptions options;
        options.image = makeTestImage(kOneMegabyte);
        QVERIFY(parseDelivery(delivery, options));
        options.junkBeforeHeaders = junk;
        // Testing corruptEvery in the condition keeps a step of 0 from looping forever. With 997
        // the blocks 997, 1994 and so on up to 149550 are corrupted, 150 in all.
        for (int block = corruptEvery; corruptEvery && block < 149797; block += corruptEvery)
            options.corruptInTransit.insert(block);
        QVERIFY(dump.startCalculator(options, SizeChoice::RomV1));
        // The target already has other contents, which the dump must replace completely.
        TestFiles::write(dump.choices.target, "an earlier, different file");
        if (workGone)
            QVERIFY(QFile::remove(dump.work)); // the open work file lives on unnamed
        // A whole dump takes seconds on any of these; a link that paces itself wrongly
        // takes many minutes, and is stopped.
        bool stalled = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Ending the program makes the dump return by itself, so that a stall is reported instead
        // of hanging the test run.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            stalled = true;
            dump.programEnd.end();
        });
        watchdog.start(kStallLimit);

        const DumpResult result = dump.run();
        // Checked before the result, since a stopped dump would otherwise show up merely as a
        // wrong end, without telling how far it came.
        QVERIFY2(!stalled, qPrintable(QStringLiteral("stopped after %1 of 149797 blocks")
                                          .arg(dump.calculator->acceptedBlocks())));
        QCOMPARE(result.end, DumpResult::End::Succeeded);
        QVERIFY(dump.calculator->imageAccepted());
        QCOMPARE(dump.prompts.boxes().size(), 1);
        QCOMPARE(dump.prompts.boxes().first().text, QStringLiteral("Brevin done successfully."));
        QCOMPARE(dump.prompts.boxes().first().title, QStringLiteral("Done !"));
        QCOMPARE(dump.quitCode, 0);
        // Compared with workGone and not just required, so a warning about the deletion in the
        // ordinary rows fails as well.
        QCOMPARE(result.warning.contains(QStringLiteral("could not be deleted")), workGone);
        QVERIFY(TestFiles::read(dump.choices.target) == options.image);
        // Only the ROM may be left in the folder; a work file still lying there would show up in
        // the list.
        QCOMPARE(QDir(dump.dir.path()).entryList(QDir::Files), QStringList{"ti92.rom"});
    }
};

QTEST_GUILESS_MAIN(TestDumpDriver)
#include "test_dump_driver.moc"
