// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace TestFiles {

namespace {

// Reads and writes whole test files and, through Undeletable, keeps a path from being removed or
// replaced for a while. The constructor picks the means by user, and the destructor undoes it, so
// that the folder can be cleaned up afterwards. This helper changes the immutable flag and leaves
// the file's other flags as they were.
bool setImmutable(const QString& path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

QByteArray read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

Undeletable::Undeletable(const QString& path) : m_path(path)
{
    // Permission bits do not stop root, so root needs the immutable flag. For other users a folder
    // without its write bit refuses to add, remove or rename entries.
    if (::geteuid() == 0) {
        m_immutable = setImmutable(path, true);
        m_holds = m_immutable;
    } else {
        m_holds = QFile::setPermissions(folderOf(path), QFile::ReadOwner | QFile::ExeOwner);
    }
}

Undeletable::~Undeletable()
{
    if (m_immutable)
        setImmutable(m_path, false);
    else if (m_holds)
        QFile::setPermissions(folderOf(m_path),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace TestFiles
