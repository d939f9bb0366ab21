// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/WorkFileNotes.h"

#include "platform/FileSystem.h"
#include "platform/PlatformFailure.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// Words what the user is told about the work file and the image before a dump, and clears away a
// work file that stayed empty. The two text builders look at the disk and change nothing; the
// removal deletes at most one empty regular file and hands back a failure as a sentence instead of
// throwing. Nothing is remembered between calls, so each answer describes the disk as it was at
// that moment.
constexpr qint64 kBlockBytes = 8; // one accepted block's payload

QString heldBlocks(qint64 bytes)
{
    const QLocale locale;
    if (bytes == 0)
        return QStringLiteral("it is empty");
    QString held =
        QStringLiteral("it holds %1 blocks of 8 bytes").arg(locale.toString(bytes / kBlockBytes));
    // The division above rounds down, so a partial block is named apart: 20 bytes read as 2 blocks
    // and 4 bytes more.
    if (bytes % kBlockBytes != 0)
        held += QStringLiteral(" and %1 bytes more").arg(bytes % kBlockBytes);
    return held;
}

} // namespace

QString replaceDetails(const QString& workFile, YesReplaces when)
{
    const QFileInfo info(workFile);
    // Must come before the size is used: QFileInfo follows links for size(), so the text would
    // count the blocks of the file the link points to.
    if (info.isSymLink())
        return QStringLiteral("The work file's name %1 is taken by a symbolic link.\n"
                              "Yes removes the link (never what it points to) and starts with an "
                              "empty work file.\n"
                              "No keeps the link, and no work file is opened: brevin never writes "
                              "through a link.")
            .arg(workFile);
    const QString yes = when == YesReplaces::AtOnce
                            ? QStringLiteral("Yes deletes it and starts with an empty work file.")
                            : QStringLiteral("Yes throws its blocks away once the first block of "
                                             "the new dump arrives.");
    return QStringLiteral("The work file %1 is already there: %2.\n%3\n"
                          "No keeps it: the new blocks are written over it from its start, and "
                          "its blocks stay only as long as the new ones match them.")
        .arg(workFile, heldBlocks(info.size()), yes);
}

std::optional<QString> imageReplacedNote(const QString& target)
{
    // entryAt follows links, so a link to an existing image gets the note too, while a folder or a
    // device gets none.
    if (FileSystem::entryAt(target) != FileSystem::Entry::File)
        return std::nullopt;
    return QStringLiteral("%1 already exists. The new image replaces it once the dump is "
                          "complete; until then it stays as it is.")
        .arg(target);
}

std::optional<QString> removeUnusedWorkFile(const QString& workFile)
{
    const QFileInfo info(workFile);
    // The link test is needed because exists(), isFile() and size() all look through a link: one
    // to an empty file would pass the other three tests and be deleted.
    if (!info.exists() || info.isSymLink() || !info.isFile() || info.size() != 0)
        return std::nullopt;
    try {
        FileSystem::remove(workFile);
    } catch (const PlatformFailure& failure) {
        return QStringLiteral("The unused work file %1 could not be removed: %2")
            .arg(workFile, failure.description());
    }
    return std::nullopt;
}
