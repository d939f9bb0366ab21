// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/RomEnding.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

using Duration = RomEnding::Duration;
// A block takes 8 bytes in the work file. At 7 bits of ROM in each, 1 MB needs 1198373 bytes,
// which is 149797 blocks with 3 bytes left over.
constexpr qint64 kV1Blocks = 149797;
// Exactly twice the blocks of 1 MB, so the end of a 1 MB ROM is also a block boundary in the
// middle of a 2 MB one.
constexpr qint64 kV2Blocks = 299594;

} // namespace

// Needed for the columns below; the optional lets a row say that no silence ends the dump.
Q_DECLARE_METATYPE(SizeChoice)
Q_DECLARE_METATYPE(std::optional<Duration>)

class TestRomEnding final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Silence ends a dump only after exactly the blocks of a ROM: briefly after the last
    // block of the size chosen, when a bigger ROM could follow, and for longer after the
    // blocks of a smaller one.
    void silenceEnding_data()
    {
        QTest::addColumn<SizeChoice>("chosen");
        QTest::addColumn<qint64>("accepted");
        QTest::addColumn<Duration>("longestReplyToBlock");
        QTest::addColumn<std::optional<Duration>>("silence");
        // The typed parameters turn 40us, 3s or std::nullopt into the exact column types. Streamed
        // directly, they would have types of their own, which QTest rejects.
        const auto row = [](const char* name, SizeChoice chosen, qint64 accepted, Duration gap,
                            std::optional<Duration> silence) {
            QTest::newRow(name) << chosen << accepted << gap << silence;
        };
        // The three silences fit four times the longest reply, held between 50 ms and 3 s: 40 us
        // gives far less than 50 ms, 30 ms gives 120 ms, and 2 s would give 8 s.
        row("1 MB, its last block, an instant line", SizeChoice::RomV1, kV1Blocks, 40us, 50ms);
        row("1 MB, its last block, a 16 ms adapter", SizeChoice::RomV1, kV1Blocks, 30ms, 120ms);
        row("1 MB, its last block, a line that once stalled", SizeChoice::RomV1, kV1Blocks, 2s, 3s);
        // One block off the count, on either side, and silence says nothing about the end of the
        // ROM.
        row("1 MB, one block short", SizeChoice::RomV1, kV1Blocks - 1, 0s, std::nullopt);
        row("1 MB, early on", SizeChoice::RomV1, 5, 0s, std::nullopt);
        // The same count and reply as the first row, yet 3 s instead of 50 ms: more blocks were
        // expected here, so stopping early needs stronger evidence.
        row("2 MB, the blocks of 1 MB", SizeChoice::RomV2, kV1Blocks, 40us, 3s);
        row("2 MB, one past 1 MB", SizeChoice::RomV2, kV1Blocks + 1, 40us, std::nullopt);
        row("2 MB, its last block: nothing is bigger", SizeChoice::RomV2, kV2Blocks, 40us,
            std::nullopt);
    }

    void silenceEnding()
    {
        QFETCH(SizeChoice, chosen);
        QFETCH(qint64, accepted);
        QFETCH(Duration, longestReplyToBlock);
        QFETCH(std::optional<Duration>, silence);
        const RomEnding ending(chosen, DumpTimings{});
        QCOMPARE(ending.silenceEnding(accepted, longestReplyToBlock), silence);
    }

    void aHeaderAfterTheLastBlockShowsABiggerRom()
    {
        RomEnding ending(SizeChoice::RomV1, DumpTimings{});
        // False means that nothing changed, which the size and the empty note confirm.
        QVERIFY(!ending.headerAfter(kV1Blocks - 1));
        QCOMPARE(ending.size(), SizeChoice::RomV1);
        QVERIFY(ending.note().isEmpty());
        // Not a mere question: the call itself moves the ending to the next size, and with it the
        // image size and the note.
        QVERIFY(ending.headerAfter(kV1Blocks));
        QCOMPARE(ending.size(), SizeChoice::RomV2);
        QCOMPARE(ending.imageSize(), 2097152);
        QVERIFY(!ending.mayGrow());
        QCOMPARE(ending.note(), QStringLiteral("The calculator sends more than 1 MB: its ROM is "
                                               "2 MB (ROM v2.x), so the image is 2 MB, not the "
                                               "1 MB chosen."));
        // A resend of that block, or the last block of the bigger ROM, grows nothing more.
        QVERIFY(!ending.headerAfter(kV1Blocks));
        QVERIFY(!ending.headerAfter(kV2Blocks));
        QCOMPARE(ending.size(), SizeChoice::RomV2);
    }

    void silenceAfterASmallerRomEndsThere()
    {
        RomEnding ending(SizeChoice::RomV2, DumpTimings{});
        // The opposite direction: silence at the smaller ROM's last block shrinks the choice,
        // again with a note for the user.
        ending.silentAfter(kV1Blocks);
        QCOMPARE(ending.size(), SizeChoice::RomV1);
        QCOMPARE(ending.imageSize(), 1048576);
        QCOMPARE(ending.note(), QStringLiteral("The calculator stopped after 1 MB: its ROM is "
                                               "1 MB (ROM v1.x), so the image is 1 MB, not the "
                                               "2 MB chosen."));
    }

    // The blocks in a work file decide its image as the calculator's ending does; only a
    // work file that holds more than one ROM and less than the next is refused.
    void romInWorkFile_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<SizeChoice>("given");
        QTest::addColumn<SizeChoice>("size"); // None: refused
        QTest::addColumn<bool>("noted");
        const auto row = [](const char* name, qint64 bytes, SizeChoice given, SizeChoice size,
                            bool noted) { QTest::newRow(name) << bytes << given << size << noted; };
        row("1 MB, given 1", 8 * kV1Blocks, SizeChoice::RomV1, SizeChoice::RomV1, false);
        // The 3 bytes that carry no ROM data may be absent, and the file still counts as a full 1
        // MB.
        row("1 MB without the bytes never read", 8 * kV1Blocks - 3, SizeChoice::RomV1,
            SizeChoice::RomV1, false);
        row("1 MB, given 2", 8 * kV1Blocks, SizeChoice::RomV2, SizeChoice::RomV1, true);
        row("2 MB, given 1", 8 * kV2Blocks, SizeChoice::RomV1, SizeChoice::RomV2, true);
        row("2 MB, given 2", 8 * kV2Blocks, SizeChoice::RomV2, SizeChoice::RomV2, false);
        // 5 bytes are less than a block, so they do not count as data beyond the 2 MB.
        row("2 MB and a torn block after it, given 2", 8 * kV2Blocks + 5, SizeChoice::RomV2,
            SizeChoice::RomV2, false);
        // Too short for what was given: the unpacking says how short.
        row("100 blocks, given 1", 800, SizeChoice::RomV1, SizeChoice::RomV1, false);
        row("1 MB and more, given 2", 8 * (kV1Blocks + 1), SizeChoice::RomV2, SizeChoice::RomV2,
            false);
        // The same 1198384 bytes as in the row above. Given 2 MB they are a dump that is too
        // short; given 1 MB they are too many for that size and too few for the next, so there is
        // no image to make.
        row("1 MB and more, given 1", 8 * (kV1Blocks + 1), SizeChoice::RomV1, SizeChoice::None,
            false);
    }

    void romInWorkFile()
    {
        QFETCH(qint64, bytes);
        QFETCH(SizeChoice, given);
        QFETCH(SizeChoice, size);
        QFETCH(bool, noted);
        // The leading colons reach the free function, which this test method of the same name
        // would otherwise hide.
        const auto held = ::romInWorkFile(bytes, given);
        // The result holds either a message that refuses the file or the ROM found, so the refusal
        // is checked first and ends the row.
        if (size == SizeChoice::None) {
            QVERIFY(std::holds_alternative<QString>(held));
            QVERIFY2(std::get<QString>(held).contains(QStringLiteral("interrupted dump of a "
                                                                     "bigger ROM")),
                     qPrintable(std::get<QString>(held)));
            return;
        }
        QVERIFY(std::holds_alternative<WorkFileRom>(held));
        QCOMPARE(std::get<WorkFileRom>(held).size, size);
        // A note is due exactly when the size found differs from the size given.
        QCOMPARE(!std::get<WorkFileRom>(held).note.isEmpty(), noted);
    }
};

QTEST_GUILESS_MAIN(TestRomEnding)
#include "test_rom_ending.moc"
