// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystem.h"

#include "platform/PlatformFailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

// Answers questions about names on disk through direct system calls, and deletes by name. Most
// calls use lstat or O_NOFOLLOW and so judge a link as itself; entryAt uses stat and judges what
// the link leads to. Failures differ as well: lookUp and remove throw PlatformFailure, while the
// others fold a failure into their ordinary answer.
QString lookUp(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Every name counts, a hidden one too, and a link as itself (dangling or not): the
    // work file is never opened through one, so it must be asked about and removed.
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(name).constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        throw PlatformFailure(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
        return {};
    return QFileInfo(name).fileName();
}

void remove(const QString& name)
{
    struct stat status
    {
    };
    // A failed lstat is let through on purpose: the removal below then fails and supplies the
    // reason, for instance for a missing name.
    if (::lstat(QFile::encodeName(name).constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !S_ISLNK(status.st_mode))
        throw PlatformFailure(
            QStringLiteral("%1 is not a regular file; it was not deleted.").arg(name));
    QFile file(name);
    if (!file.remove())
        throw PlatformFailure(file.errorString());
}

std::optional<QString> linkTarget(const QString& name)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length =
        ::readlink(QFile::encodeName(name).constData(), target.data(), std::size_t(target.size()));
    if (length < 0)
        return std::nullopt;
    // readlink writes no terminating zero and returns the count of bytes it stored, so the
    // uninitialized rest of the buffer is cut off here.
    target.truncate(length);
    return QFile::decodeName(target);
}

std::optional<Identity> identityAt(const QString& name)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(name).constData(), &status) != 0)
        return std::nullopt;
    return Identity{quint64(status.st_dev), quint64(status.st_ino)};
}

bool isLocked(const QString& name)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; O_NOFOLLOW makes a link
    // fail, which counts as not locked.
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    // flock locks belong to the open file, not the process, so a work file held open by this same
    // program also reports as locked. errno is read straight after flock, before close can change
    // it.
    const bool locked = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                        ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // lets go of the lock, if this took it
    return locked;
}

Entry entryAt(const QString& name)
{
    struct stat status
    {
    };
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &status) != 0)
        return Entry::Missing;
    if (S_ISREG(status.st_mode))
        return Entry::File;
    return S_ISDIR(status.st_mode) ? Entry::Folder : Entry::Other;
}

} // namespace FileSystem
