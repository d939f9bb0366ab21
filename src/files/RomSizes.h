// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// A ROM size the user can choose: the size list's entry, the word --size takes, the
// bytes of the image and the ROM versions that have it.
struct RomSize
{
    QLatin1StringView label;
    QLatin1StringView word;
    qint64 bytes;
    QLatin1StringView versions;
};

// Every size, in the order of the size list; everything that offers or names a size
// reads it from here.
inline constexpr std::array kRomSizes{
    RomSize{QLatin1StringView("ROM v1.x : 1 MB"), QLatin1StringView("1"), 1048576,
            QLatin1StringView("ROM v1.x")},
    RomSize{QLatin1StringView("ROM v2.x : 2 MB"), QLatin1StringView("2"), 2097152,
            QLatin1StringView("ROM v2.x")},
};

// The user's ROM size as a row of kRomSizes: none chosen yet, or a row. RomV1 and RomV2
// name the rows the tests and the simulator speak of.
enum class SizeChoice : int { None = -1, RomV1 = 0, RomV2 = 1 };

// The row of a size choice; nothing for none or a row the table does not have.
constexpr std::optional<RomSize> romSizeFor(SizeChoice size)
{
    const int row = static_cast<int>(size);
    if (row < 0 || row >= int(kRomSizes.size()))
        return std::nullopt;
    return kRomSizes[row];
}

// The size list's entry at a row: -1 is none, and so is a row the table does not have.
constexpr SizeChoice sizeChoiceAt(int row)
{
    return romSizeFor(SizeChoice(row)) ? SizeChoice(row) : SizeChoice::None;
}

// The bytes of the image for a size choice; nothing when no size is chosen.
constexpr std::optional<qint64> imageSizeFor(SizeChoice size)
{
    if (const auto rom = romSizeFor(size))
        return rom->bytes;
    return std::nullopt;
}

// The size whose image has exactly these bytes; nothing when no size has.
constexpr std::optional<SizeChoice> sizeChoiceForBytes(qint64 bytes)
{
    for (int row = 0; row < int(kRomSizes.size()); ++row) {
        if (kRomSizes[row].bytes == bytes)
            return SizeChoice(row);
    }
    return std::nullopt;
}

// The size a --size word names; nothing for any other word.
inline std::optional<SizeChoice> sizeChoiceForWord(const QString& word)
{
    for (int row = 0; row < int(kRomSizes.size()); ++row) {
        if (word == kRomSizes[row].word)
            return SizeChoice(row);
    }
    return std::nullopt;
}

// A size as people say it: "1 MB".
inline QString megabytesText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

// The words --size takes, in the table's order.
inline QStringList sizeWordList()
{
    QStringList words;
    for (const RomSize& rom : kRomSizes)
        words << rom.word;
    return words;
}

// The words --size takes, joined by separator: "1|2".
inline QString sizeWords(QStringView separator)
{
    return sizeWordList().join(separator);
}

// Items as a sentence lists them: "a, b or c".
inline QString inProse(const QStringList& items)
{
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        text += items[i];
    }
    return text;
}

// The words --size takes in prose: "1 or 2".
inline QString sizeWordsInProse()
{
    return inProse(sizeWordList());
}

// The sizes in bytes in prose: "1048576 or 2097152 bytes".
inline QString sizeBytesInProse()
{
    QStringList sizes;
    for (const RomSize& rom : kRomSizes)
        sizes << QString::number(rom.bytes);
    return inProse(sizes) + QStringLiteral(" bytes");
}

// Each word with what it chooses, for help texts: "1 (ROM v1.x : 1 MB) or 2 (...)".
inline QString sizeWordsExplained()
{
    QStringList explained;
    for (const RomSize& rom : kRomSizes)
        explained << QStringLiteral("%1 (%2)").arg(rom.word, rom.label);
    return inProse(explained);
}
