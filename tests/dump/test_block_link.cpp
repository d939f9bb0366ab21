// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/BlockLink.h"
#include "platform/PlatformFailure.h"
#include "support/DumpHarness.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// Runs the block exchange against a simulated calculator on a pseudo-terminal and compares the
// outcomes, the shown state and the work file with what was sent. Exchange ties these together:
// start() must succeed first, then exchangeOnce() makes the session on its first call and reuses
// it, and workFile() closes the files and reads the result. Settings changed by a test must
// therefore be set after start() and before the first exchange. The macro lets a set of block
// numbers be a test data column.
Q_DECLARE_METATYPE(std::set<int>)

namespace {

const QByteArray kImage = makeTestImage(20); // three blocks, the last one padded

struct Exchange
{
    DumpHarness harness;
    std::vector<BlockOutcome> outcomes;
    // Stays empty until the first exchange, since the image size and the settings it is built from
    // are final only then. Being declared after the harness, it is destroyed before it.
    std::optional<DumpSession> session;
    bool connected = false;

    // The image argument replaces whatever the options hold, so a test that wants another image
    // must pass it here. False means that the calculator did not start, and the port is then left
    // unopened.
    bool start(SimulatorOptions options, const QByteArray& image = kImage)
    {
        options.image = image;
        if (!harness.startCalculator(std::move(options), SizeChoice::RomV1))
            return false;
        // The port needs its device and line settings before it is opened, and the device path
        // exists only once the calculator has started.
        harness.port.setDevice(harness.calculator->ptyPath());
        harness.port.setLineSettings(LineSettings{});
        harness.port.setPortOpen(true);
        harness.state.setImageSize(static_cast<float>(image.size()));
        // Short limits keep the tests of a silent calculator quick. The block limit also shows up
        // in a message: 300 ms is the "0.3 seconds" that protocolFailures expects.
        harness.settings.replyTimeout = std::chrono::milliseconds(300);
        harness.settings.blockTimeout = std::chrono::milliseconds(300);
        return true;
    }

    // The transfer of the image alone, begun with the first exchange.
    BlockOutcome exchangeOnce(BlockLink& link)
    {
        // Made once and kept, so that a resent block continues the same transfer instead of
        // beginning a new one.
        if (!session)
            session.emplace(std::int64_t(harness.state.imageSize()), harness.settings,
                            BlockLink::Clock::now());
        const BlockOutcome outcome = link.exchange(*session);
        connected = session->progress().connected;
        return outcome;
    }

    // Runs exchanges until the last block or a failure.
    BlockOutcome runToEnd(int limit = 50)
    {
        BlockLink link(harness.port, harness.files, harness.state, harness.pump, harness.settings);
        // Rejected and AcceptedMore both lead to another round, so the limit has to cover the
        // blocks and their resends. When it runs out, the last outcome is neither end and the
        // caller's comparison fails instead of looping on. It must be at least 1, because back()
        // needs an outcome.
        for (int i = 0; i < limit; ++i) {
            outcomes.push_back(exchangeOnce(link));
            if (outcomes.back() == BlockOutcome::AcceptedLast ||
                outcomes.back() == BlockOutcome::Failed)
                break;
        }
        return outcomes.back();
    }

    QByteArray workFile()
    {
        // Closing comes first so that the file is read in its final state; no exchange can write
        // to it afterwards.
        harness.files.closeAll();
        return TestFiles::read(harness.work);
    }
};

} // namespace

class TestBlockLink final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sets hold block numbers counted from 1. Each number costs one reject before the resent
    // block is accepted, so rejects is the size of both sets together: {1, 3} rejected anyway
    // gives 2.
    void transfers_data()
    {
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<int>("junk");
        QTest::addColumn<std::set<int>>("corrupt");
        QTest::addColumn<std::set<int>>("rejectAnyway");
        QTest::addColumn<int>("rejects");
        QTest::newRow("clean") << "joined" << 0 << std::set<int>{} << std::set<int>{} << 0;
        QTest::newRow("junk and partial headers before blocks")
            << "joined" << 5 << std::set<int>{} << std::set<int>{} << 0;
        QTest::newRow("corrupted in transit, resent")
            << "joined" << 0 << std::set<int>{2} << std::set<int>{} << 1;
        QTest::newRow("good block rejected anyway, written once")
            << "joined" << 2 << std::set<int>{} << std::set<int>{1, 3} << 2;
        // The same stream cut into writes the way other senders and cables do.
        QTest::newRow("junk in writes of its own, reply apart")
            << "apart" << 5 << std::set<int>{2} << std::set<int>{} << 1;
        QTest::newRow("blocks split at random points")
            << "split" << 5 << std::set<int>{} << std::set<int>{1} << 1;
        QTest::newRow("a write per byte")
            << "bytes" << 3 << std::set<int>{3} << std::set<int>{} << 1;
        QTest::newRow("line rate") << "paced" << 2 << std::set<int>{2} << std::set<int>{} << 1;
        QTest::newRow("USB adapter, 16 ms latency")
            << "adapter:16" << 2 << std::set<int>{} << std::set<int>{2} << 1;
    }

    void transfers()
    {
        QFETCH(QString, delivery);
        QFETCH(int, junk);
        QFETCH(std::set<int>, corrupt);
        QFETCH(std::set<int>, rejectAnyway);
        QFETCH(int, rejects);
        Exchange exchange;
        SimulatorOptions options;
        options.paced = delivery == QLatin1String("paced");
        // "paced" has a flag of its own and never reaches parseDelivery; every other delivery name
        // must be understood by it.
        QVERIFY(options.paced || parseDelivery(delivery, options));
        options.junkBeforeHeaders = junk;
        options.corruptInTransit = corrupt;
        options.rejectAnyway = rejectAnyway;
        QVERIFY(exchange.start(options));

        QCOMPARE(exchange.runToEnd(), BlockOutcome::AcceptedLast);
        QVERIFY(exchange.connected);
        QVERIFY(exchange.harness.state.clockRunning());
        QCOMPARE(exchange.harness.state.status(), QStringLiteral("Connected..."));
        QCOMPARE(
            std::count(exchange.outcomes.begin(), exchange.outcomes.end(), BlockOutcome::Rejected),
            rejects);
        // The last block leaves the position at 7 x (blocks - 1).
        QCOMPARE(exchange.harness.state.position(), 14.0f);
        // Three blocks make 24 bytes whatever happened on the way: a rejected block must not
        // appear twice, and junk must not appear at all.
        QCOMPARE(exchange.workFile(), packImage(kImage));
    }

    void aLineIsFollowedByteForByteWhileTheEventsStayLive_data()
    {
        QTest::addColumn<QString>("delivery");
        QTest::newRow("line rate") << "paced";
        QTest::newRow("USB adapter, 1 ms latency") << "adapter:1";
        QTest::newRow("USB adapter, 16 ms latency") << "adapter:16";
        QTest::newRow("writes at random points") << "split";
        QTest::newRow("a write per byte") << "bytes";
    }

    void aLineIsFollowedByteForByteWhileTheEventsStayLive()
    {
        // Enough blocks for the link to learn the pace and sleep through them.
        QFETCH(QString, delivery);
        const QByteArray image = makeTestImage(7 * 60);
        Exchange exchange;
        SimulatorOptions options;
        options.paced = delivery == QLatin1String("paced");
        QVERIFY(options.paced || parseDelivery(delivery, options));
        // Two corrupted blocks mean two resends, so 60 blocks take 62 exchanges. That is why the
        // run below raises the limit from 50 to 100.
        options.corruptInTransit = {20, 45};
        QVERIFY(exchange.start(options, image));
        // A clock like the progress window's, at a faster beat: it must keep ticking
        // while the link sleeps through bytes.
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        QTimer clock;
        // The timer fires only when events are handled, which during the run is up to the link.
        // Each tick measures the time since the one before, the first since the stopwatch started.
        QObject::connect(&clock, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, elapsed.elapsed() - lastTick);
            lastTick = elapsed.elapsed();
        });
        clock.start(50);

        QCOMPARE(exchange.runToEnd(100), BlockOutcome::AcceptedLast);
        QCOMPARE(exchange.workFile(), packImage(image));
        QCOMPARE(
            std::count(exchange.outcomes.begin(), exchange.outcomes.end(), BlockOutcome::Rejected),
            2);
        // A real line takes 0.9 s for these blocks; the limits only catch a link that
        // stalls, or stops handling events.
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        // Without the check on lastTick, a clock that never ticked would pass, as longestGap would
        // still be 0.
        QVERIFY2(lastTick > 0 && longestGap < 500, qPrintable(QString::number(longestGap)));
    }

    void aRejectWritesNothingAndKeepsThePosition()
    {
        Exchange exchange;
        SimulatorOptions options;
        options.rejectAnyway = {1};
        QVERIFY(exchange.start(options));
        // The link is built here and not by runToEnd(), so that the state can be looked at between
        // the reject and the resend.
        BlockLink link(exchange.harness.port, exchange.harness.files, exchange.harness.state,
                       exchange.harness.pump, exchange.harness.settings);
        QCOMPARE(exchange.exchangeOnce(link), BlockOutcome::Rejected);
        QVERIFY(exchange.connected);
        QCOMPARE(exchange.harness.state.position(), 0.0f);
        QCOMPARE(exchange.harness.files.length(FileRole::Work), 0);
        // The same link and session take block 1 again. Two blocks are still to come, hence
        // AcceptedMore, and the position moves by one block of 7 bytes.
        QCOMPARE(exchange.exchangeOnce(link), BlockOutcome::AcceptedMore);
        QCOMPARE(exchange.harness.state.position(), 7.0f);
    }

    void payloadsHeldInMemoryReachTheWorkFileOnceTheLinkFallsQuiet()
    {
        Exchange exchange;
        SimulatorOptions options;
        options.silenceAfter = 5;
        QVERIFY(exchange.start(options, makeTestImage(7 * 40)));
        // Set after start(), which would put 300 ms back. The wait must outlast the look at the
        // file after 1000 ms, or the link would already have failed by then.
        exchange.harness.settings.blockTimeout = std::chrono::milliseconds(1500);
        // With an hour allowed, age cannot be what sends the payloads to the file; only the quiet
        // on the line is left as the cause.
        exchange.harness.settings.payloadsHeldAtMost = std::chrono::hours(1);
        // Looked at from outside while the link still waits for the sixth block.
        QByteArray duringTheWait;
        QTimer::singleShot(1000, [&] { duringTheWait = TestFiles::read(exchange.harness.work); });
        QCOMPARE(exchange.runToEnd(), BlockOutcome::Failed);
        // Five accepted blocks of 8 bytes: all 40 must be in the file before the link gives up.
        QCOMPARE(duringTheWait, packImage(makeTestImage(7 * 40)).first(5 * 8));
    }

    // A 0 leaves that fault out. The other numbers are chosen so that block 1 is accepted and the
    // trouble comes right after it, which lets one set of checks serve every row.
    void protocolFailures_data()
    {
        QTest::addColumn<int>("wrongReplyAt");
        QTest::addColumn<int>("silentAt");
        QTest::addColumn<int>("silenceAfter");
        QTest::addColumn<QString>("text");
        QTest::newRow("lower-case o") << 2 << 0 << 0 << "Error receiving Datas 2";
        QTest::newRow("no reply") << 0 << 2 << 0 << "Error receiving Datas 1";
        QTest::newRow("no further block")
            << 0 << 0 << 1
            << "No block arrived from the calculator for 0.3 seconds. Check the "
               "link cable, then start again.";
    }

    void protocolFailures()
    {
        QFETCH(int, wrongReplyAt);
        QFETCH(int, silentAt);
        QFETCH(int, silenceAfter);
        QFETCH(QString, text);
        Exchange exchange;
        SimulatorOptions options;
        options.wrongReplyAt = wrongReplyAt;
        options.silentAt = silentAt;
        options.silenceAfter = silenceAfter;
        QVERIFY(exchange.start(options));
        QCOMPARE(exchange.runToEnd(), BlockOutcome::Failed);
        QCOMPARE(exchange.harness.state.errorText(), text);
        // One accepted block counts 7 image bytes here but 8 payload bytes in the work file.
        QCOMPARE(exchange.harness.state.position(), 7.0f);
        QCOMPARE(exchange.workFile(), packImage(kImage).first(8)); // block 1 only
    }

    void aVanishedCalculatorIsAPlatformFailure()
    {
        Exchange exchange;
        SimulatorOptions options;
        options.vanishAfter = 1;
        QVERIFY(exchange.start(options));
        try {
            // The failure arrives as an exception, not as an outcome, so a normal return from here
            // is itself an error.
            exchange.runToEnd();
            QFAIL("kept exchanging with a vanished device");
        } catch (const PlatformFailure& failure) {
            QVERIFY(!failure.description().isEmpty());
        }
        // The block accepted before the device went away must survive the exception.
        QCOMPARE(exchange.workFile(), packImage(kImage).first(8));
    }

    void aFailedPayloadWriteIsAPlatformFailure()
    {
        Exchange exchange;
        QVERIFY(exchange.start({}));
        // The work file is swapped for a device that opens normally but refuses data, so the
        // failure comes from the write and not from opening.
        exchange.harness.files.closeAll();
        exchange.harness.files.open(FileRole::Work,
                                    QStringLiteral("/dev/full")); // every write: disk full
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, exchange.runToEnd());
    }
};

QTEST_GUILESS_MAIN(TestBlockLink)
#include "test_block_link.moc"
