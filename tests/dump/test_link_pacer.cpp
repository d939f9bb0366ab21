// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/LinkPacer.h"

#include <QTest>

using namespace std::chrono_literals;
using Clock = LinkPacer::Clock;
using Look = LinkPacer::Look;

namespace {

constexpr auto kByte = 1'041'667ns; // 9600 baud, 8N1
constexpr auto kShortestSleep = 1ms;

// Half the time of one of a cycle's 13 bytes (the reply and a block) before it ends,
// and a quarter after.
Clock::duration halfAByteBefore(Clock::duration cycle)
{
    return cycle - cycle / 13 / 2;
}
Clock::duration aQuarterAfter(Clock::duration cycle)
{
    return cycle + cycle / 13 / 4;
}

// Plays a link against the pacer on a made-up clock, the way the block link reports it.
struct Link
{
    LinkPacer pacer{kByte, kShortestSleep};
    Clock::time_point now{};

    // A checksum goes out; the reply and the next block come within `cycle`, each byte
    // seen by a wait of its own `byte` apart, or all at once when byte is zero.
    void cycle(Clock::duration cycle, Clock::duration byte = 0ns)
    {
        pacer.checksumSent(now);
        const Clock::time_point end = now + cycle;
        if (byte == 0ns) {
            pacer.looked(end, Look::AfterWait, 13);
        } else {
            for (int i = 12; i >= 0; --i)
                pacer.looked(end - i * byte, Look::AfterWait, 1);
        }
        pacer.blockWhole();
        now = end + 100us; // the payload written, the next checksum computed
    }
};

} // namespace

class TestLinkPacer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFastLinkIsNeverSleptOn()
    {
        Link link;
        for (int i = 0; i < 20; ++i)
            link.cycle(60us, i % 2 ? 2us : 0us);
        link.pacer.checksumSent(link.now);
        QCOMPARE(link.pacer.wakeAfterChecksum(link.now), std::nullopt);
        link.pacer.looked(link.now + 30us, Look::AfterWait, 5);
        QCOMPARE(link.pacer.wakeForRest(link.now + 30us, 8), std::nullopt);
    }

    void afterTheChecksumALineIsSleptOnUntilTheBlockIsThere()
    {
        Link link;
        link.cycle(14ms, kByte);
        link.cycle(13500us, kByte);
        QVERIFY(!link.pacer.wakeAfterChecksum(link.now)); // two cycles are not yet a pace
        link.cycle(15ms, kByte);
        const Clock::time_point sent = link.now;
        link.pacer.checksumSent(sent);
        QCOMPARE(link.pacer.wakeAfterChecksum(sent), sent + aQuarterAfter(13500us));
    }

    void everyFewBlocksASleepEndsBeforeTheBlockToMeasureTheCycle()
    {
        Link link;
        for (int i = 0; i < 3; ++i)
            link.cycle(13500us, kByte);
        for (int block = 1; block <= LinkPacer::kCycleCheckEvery; ++block) {
            link.pacer.checksumSent(link.now);
            QCOMPARE(link.pacer.wakeAfterChecksum(link.now), link.now + aQuarterAfter(13500us));
            link.pacer.looked(link.now + 14ms, Look::AfterSleep, 13);
            link.pacer.blockWhole();
            link.now += 14ms;
        }
        link.pacer.checksumSent(link.now);
        QCOMPARE(link.pacer.wakeAfterChecksum(link.now), link.now + halfAByteBefore(13500us));
        // The last byte, waited for on the port, came a little later this time.
        link.pacer.looked(link.now + 13ms, Look::AfterSleep, 12);
        link.pacer.looked(link.now + 13600us, Look::AfterWait, 1);
        link.pacer.blockWhole();
        link.now += 13600us;
        link.pacer.checksumSent(link.now);
        QCOMPARE(link.pacer.wakeAfterChecksum(link.now), link.now + aQuarterAfter(13500us));
    }

    void aSleepMeantToEndBeforeTheBlockThatFindsItWholeForgetsThePace()
    {
        Link link;
        for (int i = 0; i <= LinkPacer::kCycleCheckEvery; ++i)
            link.cycle(13500us, kByte);
        link.pacer.checksumSent(link.now);
        QVERIFY(link.pacer.wakeAfterChecksum(link.now));
        link.pacer.looked(link.now + 12ms, Look::AfterSleep, 13);
        link.pacer.blockWhole(); // fine: this sleep was meant to end after the block
        for (int block = 0; block < LinkPacer::kCycleCheckEvery; ++block) {
            link.now += 14ms;
            link.pacer.checksumSent(link.now);
            QVERIFY(link.pacer.wakeAfterChecksum(link.now));
            // The link turned fast: everything is there at every look.
            link.pacer.looked(link.now + 13ms, Look::AfterSleep, 13);
            link.pacer.blockWhole();
        }
        link.now += 14ms;
        link.pacer.checksumSent(link.now);
        QCOMPARE(link.pacer.wakeAfterChecksum(link.now), std::nullopt);
        link.pacer.looked(link.now + 1ms, Look::AfterWait, 1);
        QCOMPARE(link.pacer.wakeForRest(link.now + 1ms, 11), std::nullopt);
    }

    void insideABlockALineIsSleptOnUntilHalfAByteBeforeTheLastByte()
    {
        Link link;
        link.pacer.checksumSent(link.now);
        Clock::time_point arrival = link.now + 2ms;
        for (int i = 0; i < 4; ++i, arrival += kByte)
            link.pacer.looked(arrival, Look::AfterWait, 1);
        arrival -= kByte;
        QCOMPARE(link.pacer.wakeForRest(arrival, 8), arrival + 7 * kByte + kByte / 2);
        QCOMPARE(link.pacer.wakeForRest(arrival, 1), std::nullopt); // the last byte: wait for it
        QCOMPARE(link.pacer.wakeForRest(arrival + 7ms, 8), std::nullopt); // not worth it
    }

    void aPauseCountsAsOneByteAtMost()
    {
        Link link;
        link.pacer.checksumSent(link.now);
        for (int i = 0; i < 4; ++i)
            link.pacer.looked(link.now + i * 200ms, Look::AfterWait, 1);
        const Clock::time_point last = link.now + 600ms;
        QCOMPARE(link.pacer.wakeForRest(last, 5), last + 4 * kByte + kByte / 2);
    }

    void burstsAreNeverSleptOn()
    {
        // A USB adapter hands over what came every 16 ms: one wake brings many bytes.
        Link link;
        for (int i = 0; i < 10; ++i) {
            link.pacer.checksumSent(link.now);
            link.pacer.looked(link.now + 5ms, Look::AfterWait, 5);
            link.pacer.looked(link.now + 21ms, Look::AfterWait, 8);
            link.pacer.blockWhole();
            link.now += 21ms;
        }
        link.pacer.checksumSent(link.now);
        QCOMPARE(link.pacer.wakeAfterChecksum(link.now), std::nullopt);
        link.pacer.looked(link.now + 5ms, Look::AfterWait, 5);
        QCOMPARE(link.pacer.wakeForRest(link.now + 5ms, 8), std::nullopt);
    }

    void oneLateWakeDoesNotSlowAFastLink()
    {
        Link link;
        for (int i = 0; i < 3; ++i) {
            link.cycle(i == 1 ? 8ms : 60us);
            link.cycle(60us);
        }
        link.pacer.checksumSent(link.now);
        QCOMPARE(link.pacer.wakeAfterChecksum(link.now), std::nullopt);
        // The same for bytes: one gap among quick ones.
        for (const auto gap : {5us, 900us, 5us, 5us})
            link.pacer.looked(link.now += gap, Look::AfterWait, 1);
        QCOMPARE(link.pacer.wakeForRest(link.now, 8), std::nullopt);
    }

    void theGapBeforeTheReplyIsNoBytesPace()
    {
        Link link;
        for (int i = 0; i < 4; ++i) {
            // The calculator thinks for 5 ms, then everything comes at once.
            link.pacer.looked(link.now, Look::AfterWait, 12);
            link.pacer.blockWhole();
            link.pacer.checksumSent(link.now);
            link.now += 5ms;
        }
        link.pacer.looked(link.now, Look::AfterWait, 1);
        QCOMPARE(link.pacer.wakeForRest(link.now, 12), std::nullopt);
    }

    void aSleepInsideABlockThatFindsItWholeForgetsThePace()
    {
        Link link;
        link.pacer.checksumSent(link.now);
        for (int i = 0; i < 4; ++i)
            link.pacer.looked(link.now += kByte, Look::AfterWait, 1);
        const auto wake = link.pacer.wakeForRest(link.now, 8);
        QVERIFY(wake);
        link.pacer.looked(*wake, Look::AfterSleep, 8);
        link.pacer.blockWhole();
        link.now = *wake;
        link.pacer.checksumSent(link.now);
        link.pacer.looked(link.now += kByte, Look::AfterWait, 1);
        QCOMPARE(link.pacer.wakeForRest(link.now, 11), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestLinkPacer)
#include "test_link_pacer.moc"
