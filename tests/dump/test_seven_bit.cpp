// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/SevenBit.h"

#include <QTest>

using namespace SevenBit;

namespace {

// Runs steps 1 to size, counted from 1 with both ends included, into a fresh image. The zero fill
// gives a defined value to bytes that a stopped run never writes. A caller that leaves out failed
// notices a stop only through the image it compares.
QByteArray unpackAll(const QByteArray& work, qint64 size, std::optional<qint64>* failed = nullptr)
{
    QByteArray image(size, '\0');
    const auto result = unpack(work, 1, size, image.data());
    if (failed)
        *failed = result;
    return image;
}

// Each byte has bit 7 set, and the other seven bits join up, highest first: 0x80 gives 0000000 and
// 0xC8 gives 1001000, so the image starts with 00000001 and goes on with 001000, the top of 0x23.
const QByteArray kExampleBlock("\x80\xC8\xE8\xD6\xBC\xA6\xD7\xCD", 8);
const QByteArray kExampleImage("\x01\x23\x45\x67\x89\xAB\xCD", 7);

} // namespace

class TestSevenBit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exampleBlock() { QCOMPARE(unpackAll(kExampleBlock, 7), kExampleImage); }

    // In every row 7g + r equals p and 8g + r equals m: for the last byte of 1 MB, 7 x 149796 + 4
    // = 1048576 and 8 x 149796 + 4 = 1198372. The qint64 casts matter because QTest wants each
    // value in the exact type of its column.
    void steps_data()
    {
        QTest::addColumn<qint64>("p");
        QTest::addColumn<qint64>("g");
        QTest::addColumn<int>("r");
        QTest::addColumn<qint64>("m");
        QTest::newRow("first") << qint64(1) << qint64(0) << 1 << qint64(1);
        QTest::newRow("seventh") << qint64(7) << qint64(0) << 7 << qint64(7);
        QTest::newRow("8") << qint64(8) << qint64(1) << 1 << qint64(9);
        QTest::newRow("14") << qint64(14) << qint64(1) << 7 << qint64(15);
        QTest::newRow("15") << qint64(15) << qint64(2) << 1 << qint64(17);
        QTest::newRow("last of 1 MB") << qint64(1048576) << qint64(149796) << 4 << qint64(1198372);
        QTest::newRow("last of 2 MB") << qint64(2097152) << qint64(299593) << 1 << qint64(2396745);
    }

    void steps()
    {
        QFETCH(qint64, p);
        QFETCH(qint64, g);
        QFETCH(int, r);
        QFETCH(qint64, m);
        const Step step = stepFor(p);
        QCOMPARE(step.g, g);
        QCOMPARE(step.r, r);
        QCOMPARE(step.m, m);
    }

    void bytesNeeded()
    {
        // One more than m of the last step, 1198372 here, because a step also takes bits from the
        // byte after.
        QCOMPARE(workBytesNeeded(1048576), 1198373);
        QCOMPARE(workBytesNeeded(2097152), 2396746);
        QCOMPARE(workBytesNeeded(7), 8);
    }

    void secondBlockReadsFromPositionNine()
    {
        QByteArray work = kExampleBlock + kExampleBlock;
        const QByteArray image = unpackAll(work, 14);
        QCOMPARE(image, kExampleImage + kExampleImage);
        // Image byte 8 depends on work-file bytes 9 and 10 only.
        work[8] = '\xFF';
        work[9] = '\xFF';
        // Byte 9 supplies seven ones and the top data bit of byte 10 the eighth, which makes 0xFF.
        QCOMPARE(static_cast<unsigned char>(unpackAll(work, 14).at(7)), 0xFF);
        QCOMPARE(unpackAll(work, 14).first(7), kExampleImage);
    }

    void uniformFiles_data()
    {
        QTest::addColumn<char>("workByte");
        QTest::addColumn<char>("imageByte");
        QTest::newRow("all 0x80") << '\x80' << '\x00';
        QTest::newRow("all 0xFF") << '\xFF' << '\xFF';
    }

    void uniformFiles()
    {
        QFETCH(char, workByte);
        QFETCH(char, imageByte);
        // Not a multiple of seven, so the run ends inside a block: 142 whole blocks give 994
        // bytes, and the last six need work bytes up to 1143.
        const qint64 size = 1000;
        QCOMPARE(unpackAll(QByteArray(workBytesNeeded(size), workByte), size),
                 QByteArray(size, imageByte));
    }

    void unreadTailMayHoldAnything()
    {
        // A 4-byte image uses the first five bytes of its block only.
        QByteArray work = kExampleBlock;
        // None of these three values has bit 7 set, so reading any of them would stop the run and
        // set failed.
        work[5] = 0x00;
        work[6] = 0x7F;
        work[7] = 0x12;
        std::optional<qint64> failed;
        QCOMPARE(unpackAll(work, 4, &failed), kExampleImage.first(4));
        QVERIFY(!failed);
    }

    void byteWithoutBitSevenStopsAtItsFirstStep_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<qint64>("failingStep");
        // A byte at 8g+j is first read by step 7g+j-1 (j = 2..8) or 7g+1 (j = 1).
        QTest::newRow("position 3") << 3 << qint64(2);
        QTest::newRow("position 1") << 1 << qint64(1);
        QTest::newRow("position 2") << 2 << qint64(1);
        QTest::newRow("position 8") << 8 << qint64(7);
        QTest::newRow("position 9") << 9 << qint64(8);
        QTest::newRow("position 16") << 16 << qint64(14);
    }

    void byteWithoutBitSevenStopsAtItsFirstStep()
    {
        QFETCH(int, position);
        QFETCH(qint64, failingStep);
        // Three blocks cover all 21 steps, so only the damaged byte can stop the run.
        QByteArray work = kExampleBlock + kExampleBlock + kExampleBlock;
        work[position - 1] = '\x7F';
        std::optional<qint64> failed;
        const QByteArray image = unpackAll(work, 21, &failed);
        QCOMPARE(failed, std::optional<qint64>(failingStep));
        // The bytes before the failing step are written.
        QCOMPARE(image.first(failingStep - 1),
                 (kExampleImage + kExampleImage).first(failingStep - 1));
    }

    void partialRangesJoinUp()
    {
        QByteArray work;
        for (int i = 0; i < 40; ++i)
            work += static_cast<char>(0x80 | ((i * 37) & 0x7F));
        const QByteArray whole = unpackAll(work, 35);
        QByteArray pieces(35, '\0');
        // Step 10 reads work bytes 11 and 12, and step 11 starts inside the same block with byte
        // 12 again, so no state may be needed from the earlier call. The output pointer stands for
        // the first step of the range, hence the offset of 10 below.
        QVERIFY(!unpack(work, 1, 10, pieces.data()));
        QVERIFY(!unpack(work, 11, 35, pieces.data() + 10));
        QCOMPARE(pieces, whole);
    }
};

QTEST_GUILESS_MAIN(TestSevenBit)
#include "test_seven_bit.moc"
