// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/WorkFileName.h"

namespace {

constexpr qsizetype kReplaced = 3;

bool sameFileName(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// Where the last `count` characters of text start. A character is a code point: an
// emoji is one, never cut in two halves of a surrogate pair.
qsizetype lastCharactersStart(QStringView text, qsizetype count)
{
    qsizetype start = text.size();
    for (; count > 0 && start > 0; --count) {
        --start;
        if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
            --start;
    }
    return start;
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype start = text.size(); start > 0; ++count)
        start = lastCharactersStart(text.first(start), 1);
    return count;
}

QStringView lastElement(const QString& name)
{
#ifdef Q_OS_WIN
    const qsizetype separator = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
#else
    const qsizetype separator = name.lastIndexOf(u'/');
#endif
    return QStringView(name).sliced(separator + 1);
}

} // namespace

QString workFileNameFor(const QString& targetName)
{
    return targetName.left(lastCharactersStart(targetName, kReplaced)) + QStringLiteral("tmp");
}

std::optional<QString> fileNameRefusal(const QString& name)
{
    const QStringView last = lastElement(name);
    if (last.isEmpty() || last == u"." || last == u"..")
        return QStringLiteral("\"%1\" names a folder, not a file. Choose a file name for the ROM "
                              "image.")
            .arg(name);
    return std::nullopt;
}

std::optional<QString> targetRefusal(const QString& targetName)
{
    if (const auto refusal = fileNameRefusal(targetName))
        return refusal;
    // The work file takes the name's last three characters; a shorter file name would
    // give them up from its folder's name, and the work file would land elsewhere.
    if (characterCount(lastElement(targetName)) < kReplaced)
        return QStringLiteral("The file name \"%1\" is too short for a target file: the work "
                              "file beside it replaces the name's last three characters with "
                              "\"tmp\", so it needs at least three. Choose a longer name, such "
                              "as ti92.rom.")
            .arg(targetName);
    // The work file is deleted after a successful dump; it must never be the image.
    if (sameFileName(workFileNameFor(targetName), targetName))
        return QStringLiteral("\"%1\" cannot be the target file: its work file would be the "
                              "target itself. Choose a name that does not end in \"tmp\".")
            .arg(targetName);
    return std::nullopt;
}
