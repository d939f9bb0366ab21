// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/RomSizes.h"

#include <QSet>
#include <QTest>

namespace {

class TestRomSizes final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is chosen by its list row and its word alike, and names its own bytes.
    void rows()
    {
        QSet<QString> labels;
        QSet<QString> words;
        QSet<qint64> sizes;
        for (int row = 0; row < int(kRomSizes.size()); ++row) {
            const RomSize& rom = kRomSizes[row];
            QCOMPARE(sizeChoiceAt(row), SizeChoice(row));
            QCOMPARE(sizeChoiceForWord(rom.word), SizeChoice(row));
            QCOMPARE(imageSizeFor(SizeChoice(row)), rom.bytes);
            // The label names the size, so the list and the image cannot disagree.
            QCOMPARE(
                fromEngine(rom.label),
                QStringLiteral("%1 : %2").arg(fromEngine(rom.versions), megabytesText(rom.bytes)));
            labels.insert(fromEngine(rom.label));
            words.insert(fromEngine(rom.word));
            sizes.insert(rom.bytes);
        }
        QCOMPARE(labels.size(), qsizetype(kRomSizes.size()));
        QCOMPARE(words.size(), qsizetype(kRomSizes.size()));
        QCOMPARE(sizes.size(), qsizetype(kRomSizes.size()));
        QCOMPARE(imageSizeFor(SizeChoice::RomV1), 1048576);
        QCOMPARE(imageSizeFor(SizeChoice::RomV2), 2097152);
    }

    // A row or word the table lacks chooses nothing, never some other size.
    void unknown()
    {
        const int beyond = int(kRomSizes.size());
        QCOMPARE(sizeChoiceAt(-1), SizeChoice::None);
        QCOMPARE(sizeChoiceAt(beyond), SizeChoice::None);
        QCOMPARE(imageSizeFor(SizeChoice::None), std::nullopt);
        QCOMPARE(imageSizeFor(SizeChoice(beyond)), std::nullopt);
        for (const char* word : {"", "0", "3", "1 ", "01", "one", "1|2"})
            QVERIFY2(!sizeChoiceForWord(QString::fromLatin1(word)), word);
    }

    void words()
    {
        QCOMPARE(sizeWords(u"|"), QStringLiteral("1|2"));
        QCOMPARE(sizeWordsInProse(), QStringLiteral("1 or 2"));
        QCOMPARE(inProse({QStringLiteral("a")}), QStringLiteral("a"));
        QCOMPARE(inProse({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
                 QStringLiteral("a, b or c"));
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestRomSizes)
#include "test_rom_sizes.moc"
