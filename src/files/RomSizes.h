// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about/EngineText.h"
#include "engine/RomSizes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// The size table in the words of the Qt side.

// The size a --size word names; nothing for any other word.
inline std::optional<SizeChoice> sizeChoiceForWord(const QString& word)
{
    const std::string text = word.toStdString();
    return sizeChoiceForWord(std::string_view(text));
}

// A size as people say it: "1 MB".
inline QString megabytesText(qint64 bytes)
{
    return fromEngine(megabytes(bytes));
}

// The words --size takes, in the table's order.
inline QStringList sizeWordList()
{
    QStringList words;
    for (const RomSize& rom : kRomSizes)
        words << fromEngine(rom.word);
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
        explained << QStringLiteral("%1 (%2)").arg(fromEngine(rom.word), fromEngine(rom.label));
    return inProse(explained);
}
