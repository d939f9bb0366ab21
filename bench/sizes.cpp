// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the program's ROM size table as one JSON array, so bench/collect.py measures the
// sizes the program offers instead of repeating them.
// Usage: bench_sizes

#include "files/RomSizes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main()
{
    QJsonArray sizes;
    for (const RomSize& rom : kRomSizes) {
        sizes.append(QJsonObject{{QStringLiteral("label"), QString(rom.label)},
                                 {QStringLiteral("word"), QString(rom.word)},
                                 {QStringLiteral("bytes"), rom.bytes},
                                 {QStringLiteral("versions"), QString(rom.versions)}});
    }
    std::puts(QJsonDocument(sizes).toJson(QJsonDocument::Compact).constData());
    return 0;
}
