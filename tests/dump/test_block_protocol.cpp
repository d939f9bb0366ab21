// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/BlockProtocol.h"

#include <QTest>

using namespace BlockProtocol;

// Tests the rules of the block format without a port: finding the header in a noisy buffer,
// assembling a block from single bytes, the checksum, the reply characters and the number of
// blocks for an image. The functions are called directly on byte arrays, and only BlockAssembler
// keeps state between calls.
class TestBlockProtocol final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void synchronise_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("noise before a header") << QByteArray("xyBegT") << QByteArray("BegT");
        QTest::newRow("partial header waits") << QByteArray("zzBe") << QByteArray("Be");
        QTest::newRow("lone B waits") << QByteArray("B") << QByteArray("B");
        // The first "Be" is followed by another B, so it can no longer become a header, and the
        // search must go on from that second B.
        QTest::newRow("false start dropped") << QByteArray("BeBegT") << QByteArray("BegT");
        QTest::newRow("wrong case dropped") << QByteArray("begT") << QByteArray("");
        QTest::newRow("header then payload kept")
            << QByteArray("BegT\x80\x81") << QByteArray("BegT\x80\x81");
        // Only the first four bytes are the header; the eight after it are payload, even though
        // they spell it again.
        QTest::newRow("header inside payload does not matter")
            << QByteArray("BegTBegTBegT") << QByteArray("BegTBegTBegT");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // The length is given because the text holds a zero byte, at which it would otherwise end.
        // 0x42 is a B, but neither one is followed by an e.
        QTest::newRow("all noise") << QByteArray("\xff\x00\x42\x42x", 5) << QByteArray();
    }

    void synchronise()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(QByteArray, kept);
        BlockProtocol::synchronise(buffer);
        QCOMPARE(buffer, kept);
    }

    void bytesArriveOneAtATime()
    {
        // The exchange synchronises after every character it takes.
        const QByteArray stream("\x01"
                                "B"
                                "Be"
                                "BegT"
                                "\x80\x81\x82\x83\x84\x85\x86\x87",
                                16);
        BlockAssembler block;
        // The 16 bytes are 1 of noise, false starts of 1 and 2, the 4-byte header and 8 of
        // payload, and the block must be complete only with the last.
        for (qsizetype i = 0; !block.complete() && i < stream.size(); ++i)
            block.feed(stream.sliced(i, 1));
        QCOMPARE(block.buffer(), QByteArray("BegT\x80\x81\x82\x83\x84\x85\x86\x87"));
    }

    void checksum_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("expected");
        // 8 x 255 = 2040, and 2040 - 7 x 256 = 248, which is 0xF8. For the next row, 8 x 128 =
        // 1024 is a multiple of 256 and leaves 0.
        QTest::newRow("eight 0xFF") << QByteArray(8, '\xff') << 0xF8;
        QTest::newRow("eight 0x80") << QByteArray(8, '\x80') << 0x00;
        QTest::newRow("example block")
            << QByteArray("\x80\xC8\xE8\xD6\xBC\xA6\xD7\xCD", 8)
            << ((0x80 + 0xC8 + 0xE8 + 0xD6 + 0xBC + 0xA6 + 0xD7 + 0xCD) % 256);
    }

    void checksum()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, expected);
        // Where char is signed, 0xF8 would compare as -8 without the cast.
        QCOMPARE(static_cast<unsigned char>(BlockProtocol::checksum(payload)), expected);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        QTest::newRow("O") << QByteArray("O") << int(Reply::Accepted);
        QTest::newRow("N") << QByteArray("N") << int(Reply::Rejected);
        QTest::newRow("lower-case o") << QByteArray("o") << int(Reply::Invalid);
        QTest::newRow("nothing") << QByteArray() << int(Reply::Invalid);
        QTest::newRow("NUL") << QByteArray(1, '\0') << int(Reply::Invalid);
    }

    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, kind);
        QCOMPARE(int(classifyReply(reply)), kind);
    }

    void blocksForImages()
    {
        // A begun block counts as a whole one: 149796 blocks hold 1048572 bytes, and the 4 left
        // over need one more.
        QCOMPARE(blocksFor(1048576), 149797);
        QCOMPARE(blocksFor(2097152), 299594);
        QCOMPARE(blocksFor(14), 2);
        QCOMPARE(blocksFor(15), 3);
    }
};

QTEST_GUILESS_MAIN(TestBlockProtocol)
#include "test_block_protocol.moc"
