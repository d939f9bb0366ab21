// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImageCheck.h"
#include "simulator/CalculatorSimulator.h"

#include <QTest>

namespace {

// Feeds the blocks of rom, as a dump accepts them, to a check against image.
ImageCheck::Verdict check(const QByteArray& image, const QByteArray& rom,
                          const QByteArray& payloads)
{
    // Blocks are numbered from 1, as the check counts them, while the payload slices start at
    // offset 0: block index 9 is the slice 72 to 79 and goes in as block 10.
    ImageCheck check(image);
    for (qsizetype block = 0; block * 8 < payloads.size(); ++block)
        check.payloadAccepted(block + 1, QByteArrayView(payloads).sliced(block * 8, 8));
    // The ROM's own size has to be passed in, because whole blocks cannot tell it: the 283-byte
    // image fills 41 blocks, which have room for 287 bytes.
    return check.verdict(rom.size());
}

} // namespace

// Compares an image with the ROM that accepted payloads carry, and tests the verdict: whether they
// match, the first differing byte, the differing blocks and the blocks in all. Each row packs a
// ROM, sometimes damages it, and feeds it block by block before the verdict is asked for.
class TestImageCheck final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data()
    {
        const QByteArray image = makeTestImage(7 * 40 + 3); // a padded last block
        QByteArray changed = image;
        // Bytes 100 and 101 both lie in the block holding bytes 98 to 104, and byte 250 in the one
        // holding 245 to 251, so three changed bytes count as two differing blocks.
        changed[100] = char(changed[100] ^ 1);
        changed[101] = char(changed[101] ^ 1);
        changed[250] = char(changed[250] ^ 0x40);
        QByteArray noBit7 = packImage(image);
        // Only the marker bit is cleared here, so the ROM equals the image and the row still
        // expects a difference. Block index 9 starts at image byte 63, and the difference is
        // reported at byte 65.
        noBit7[8 * 9 + 3] = char(noBit7[8 * 9 + 3] & 0x7f);
        const QByteArray longer = image + makeTestImage(20, 5);

        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QByteArray>("payloads");
        QTest::addColumn<qint64>("first"); // -1: identical
        QTest::addColumn<qint64>("differing");
        QTest::addColumn<qint64>("blocks");
        QTest::newRow("identical") << image << image << packImage(image) << -1LL << 0LL << 41LL;
        QTest::newRow("three bytes in two blocks")
            << image << changed << packImage(changed) << 100LL << 2LL << 41LL;
        QTest::newRow("a payload byte without bit 7")
            << image << image << noBit7 << 65LL << 1LL << 41LL;
        // The last block's padding is no part of either ROM.
        QTest::newRow("the calculator's ROM is bigger")
            << image << longer << packImage(longer) << qint64(image.size()) << 3LL << 44LL;
        // The block total follows the larger ROM, though just 41 payloads are fed: 303 bytes need
        // 44 blocks, and 44 - 41 gives the 3 differing ones.
        QTest::newRow("the calculator's ROM is smaller")
            << longer << image << packImage(image) << qint64(image.size()) << 3LL << 44LL;
    }

    void verdicts()
    {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, rom);
        QFETCH(QByteArray, payloads);
        QFETCH(qint64, first);
        QFETCH(qint64, differing);
        QFETCH(qint64, blocks);
        const ImageCheck::Verdict verdict = check(image, rom, payloads);
        QCOMPARE(verdict.identical, first < 0);
        QCOMPARE(verdict.firstDifference, first);
        QCOMPARE(verdict.differingBlocks, differing);
        QCOMPARE(verdict.blocks, blocks);
    }
};

QTEST_GUILESS_MAIN(TestImageCheck)
#include "test_image_check.moc"
