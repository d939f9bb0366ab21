// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/UsableTarget.h"

#include "files/WorkFileName.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// What stands under name, when it is something no file of ours may replace.
std::optional<QString> entryProblem(const QString& name)
{
    switch (FileSystem::entryAt(name)) {
    case FileSystem::Entry::Missing:
    case FileSystem::Entry::File:
        return std::nullopt;
    case FileSystem::Entry::Folder:
        return QStringLiteral("\"%1\" is a folder.").arg(name);
    case FileSystem::Entry::Other:
        return QStringLiteral("\"%1\" is not a regular file but a device, a pipe or a socket; "
                              "brevin writes only regular files.")
            .arg(name);
    }
    return std::nullopt;
}

QString systemWords()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Found now rather than after an hour of blocks: a folder that is not there (also one
// behind a dangling link) or that the user may not write.
std::optional<QString> unwritableFolder(const QString& folder, const QString& target)
{
    switch (FileSystem::entryAt(folder)) {
    case FileSystem::Entry::Missing:
        return QStringLiteral("The folder %1 does not exist, so \"%2\" cannot be written. "
                              "Create the folder, or choose another.")
            .arg(folder, target);
    case FileSystem::Entry::File:
    case FileSystem::Entry::Other:
        return QStringLiteral("%1 is not a folder, so \"%2\" cannot be written. Choose "
                              "another folder.")
            .arg(folder, target);
    case FileSystem::Entry::Folder:
        break;
    }
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("The folder %1 takes no new files (%2), so \"%3\" cannot be "
                              "written. Choose another folder.")
            .arg(folder, systemWords(), target);
    return std::nullopt;
}

// The same for an image, and an existing image the user may not write.
std::optional<QString> unwritable(const QString& target)
{
    const QFileInfo info(target);
    // An existing link to a file is written where it points.
    const QString image = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (const auto problem = unwritableFolder(QFileInfo(image).absolutePath(), target))
        return problem;
    if (info.exists() && ::access(QFile::encodeName(image).constData(), W_OK) != 0)
        return QStringLiteral("\"%1\" exists but cannot be written (%2). Choose another file "
                              "name, or make it writable.")
            .arg(target, systemWords());
    return std::nullopt;
}

// A link that leads to no file: an image would have nowhere to go, and that would be
// found only after an hour of blocks.
std::optional<QString> danglingLink(const QString& name)
{
    const auto points = FileSystem::linkTarget(name);
    if (!points || FileSystem::entryAt(name) != FileSystem::Entry::Missing)
        return std::nullopt;
    return QStringLiteral("\"%1\" is a symbolic link to \"%2\", which leads to no file (it is "
                          "missing, or the links go round in a loop). Remove the link or make it "
                          "point to a file, or choose another name.")
        .arg(name, *points);
}

} // namespace

std::optional<QString> unusableTarget(const QString& target)
{
    if (const auto refusal = targetRefusal(target))
        return refusal;
    if (const auto problem = unusableImage(target))
        return problem;
    if (const auto problem = entryProblem(workFileNameFor(target)))
        return *problem + QStringLiteral(" It would be the work file of \"%1\": move it away or "
                                         "choose another target name.")
                              .arg(target);
    return std::nullopt;
}

std::optional<QString> unusableImage(const QString& target)
{
    if (const auto refusal = fileNameRefusal(target))
        return refusal;
    if (const auto dangling = danglingLink(target))
        return dangling;
    if (const auto problem = entryProblem(target))
        return *problem + QStringLiteral(" Choose a file name for the ROM image.");
    return unwritable(target);
}

std::optional<QString> uncheckableImage(const QString& image)
{
    if (const auto refusal = targetRefusal(image))
        return refusal;
    if (const auto dangling = danglingLink(image))
        return dangling;
    switch (FileSystem::entryAt(image)) {
    case FileSystem::Entry::Missing:
        return QStringLiteral("There is no image \"%1\" to compare the calculator's ROM with.")
            .arg(image);
    case FileSystem::Entry::File:
        break;
    case FileSystem::Entry::Folder:
    case FileSystem::Entry::Other:
        return *entryProblem(image) + QStringLiteral(" Name the image to compare with.");
    }
    const QString workFile = workFileNameFor(image);
    if (const auto problem = entryProblem(workFile))
        return *problem +
               QStringLiteral(" It would be the work file of \"%1\": move it away.").arg(image);
    return unwritableFolder(QFileInfo(workFile).absolutePath(), workFile);
}
