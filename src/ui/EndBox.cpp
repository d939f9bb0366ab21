// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EndBox.h"

#include "dump/DumpDriver.h"
#include "files/ImageFacts.h"

#include <QLocale>
#include <QUrl>

QString endBoxDetails(const DumpResult& result)
{
    const ImageFacts facts = readImageFacts(result.image);
    QStringList lines;
    // The box shows rich text, so the path is HTML-escaped, and the link is percent-encoded so
    // that a quotation mark cannot end the href early.
    lines << QStringLiteral("The image is %1 (<a href=\"%2\">Show in Folder</a>)")
                 .arg(facts.path.toHtmlEscaped(),
                      QUrl::fromLocalFile(facts.path).toString(QUrl::FullyEncoded));
    if (facts.error.isEmpty())
        lines << QStringLiteral("Size: %1 bytes").arg(QLocale().toString(facts.size))
              << QStringLiteral("SHA-256: %1").arg(QString::fromLatin1(facts.sha256));
    else
        lines << QStringLiteral("Its size and SHA-256 could not be read back: %1")
                     .arg(facts.error.toHtmlEscaped());
    for (const QString& note : endNotes(result))
        lines << note.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

QStringList endNotes(const DumpResult& result)
{
    QStringList notes;
    // The ROM note comes before the warning; with both empty the list is empty. The notes stay
    // plain text because the desktop notification shows them too, so endBoxDetails does its own
    // escaping.
    for (const QString& note : {result.romNote, result.warning}) {
        if (!note.isEmpty())
            notes << note;
    }
    return notes;
}
