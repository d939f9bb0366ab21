// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BinaryFiles.h"

#include "platform/FileSystem.h"
#include "platform/PlatformFailure.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void fail(const QFileDevice& file)
{
    throw PlatformFailure(file.errorString());
}

void seekTo(QFileDevice& file, qint64 position)
{
    if (position < 1)
        throw PlatformFailure(QStringLiteral("Bad record number"));
    if (!file.seek(position - 1))
        fail(file);
}

// A device, a pipe or a folder under the name would be written into or replaced.
void requireRegularOrMissing(const QString& name)
{
    const FileSystem::Entry entry = FileSystem::entryAt(name);
    if (entry != FileSystem::Entry::Missing && entry != FileSystem::Entry::File)
        throw PlatformFailure(QStringLiteral("%1 is not a regular file.").arg(name));
}

[[noreturn]] void failWithErrno(const QString& name)
{
    if (errno == ELOOP)
        throw PlatformFailure(
            QStringLiteral("%1 is a symbolic link; the work file is never written through "
                           "one. Replace it (delete the link), or choose another target name.")
                .arg(name));
    throw PlatformFailure(QString::fromLocal8Bit(std::strerror(errno)));
}

// The file at name itself, never what a link there points to: an existing regular file,
// or a new one created here (exclusively, so a link made meanwhile is not followed).
int openOwnFile(const QString& name)
{
    const QByteArray path = QFile::encodeName(name);
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.constData(), kFlags);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(path.constData(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST)
            continue; // made between the two calls: look again
        if (fd < 0)
            failWithErrno(name);
        struct stat status
        {
        };
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            throw PlatformFailure(QStringLiteral("%1 is not a regular file.").arg(name));
        }
        // Held for as long as the file is open: two dumps never share one.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            throw PlatformFailure(BinaryFiles::inUseText(name));
        }
        return fd;
    }
    failWithErrno(name);
}

template <typename OpenFiles> auto& findOpen(OpenFiles& open, FileRole role)
{
    const auto it = open.find(role);
    if (it == open.end())
        throw PlatformFailure(QStringLiteral("Bad file name or number"));
    return it->second;
}

} // namespace

BinaryFiles::BinaryFiles() = default;

BinaryFiles::~BinaryFiles()
{
    closeAll();
}

void BinaryFiles::open(FileRole role, const QString& name)
{
    if (isOpen(role))
        throw PlatformFailure(QStringLiteral("File already open"));
    auto file = std::make_unique<QFile>(name);
    // Unbuffered: bytes that wait are held by putHeld alone, so a write that fails says
    // so at once and leaves nothing behind to fail again at the close.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(*file);
    add(role, std::move(file), name);
}

void BinaryFiles::openRewriting(FileRole role, const QString& name)
{
    if (isOpen(role))
        throw PlatformFailure(QStringLiteral("File already open"));
    auto file = std::make_unique<QFile>(name);
    const int fd = openOwnFile(name);
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(*file);
    }
    add(role, std::move(file), name);
    entry(role).earlierEnd = length(role);
}

void BinaryFiles::openReplacing(FileRole role, const QString& name)
{
    if (isOpen(role))
        throw PlatformFailure(QStringLiteral("File already open"));
    requireRegularOrMissing(name);
    auto file = std::make_unique<QSaveFile>(name);
    if (!file->open(QIODevice::WriteOnly))
        fail(*file);
    add(role, std::move(file), name);
}

void BinaryFiles::add(FileRole role, std::unique_ptr<QFileDevice> file, const QString& name)
{
    m_open.emplace(role, OpenFile{std::move(file), name, 0, {}});
}

void BinaryFiles::close(FileRole role)
{
    const auto it = m_open.find(role);
    if (it == m_open.end())
        return;
    std::optional<PlatformFailure> failure;
    try {
        flush(role);
    } catch (const PlatformFailure& writing) {
        failure = writing; // the file is closed all the same
    }
    const std::unique_ptr<QFileDevice> file = std::move(it->second.device);
    m_open.erase(it);
    if (failure)
        throw *failure;
    if (auto* save = qobject_cast<QSaveFile*>(file.get())) {
        if (!save->commit())
            fail(*save);
        return;
    }
    file->close();
}

void BinaryFiles::closeAll()
{
    for (auto& [role, file] : m_open) {
        if (auto* save = qobject_cast<QSaveFile*>(file.device.get())) {
            save->cancelWriting();
            continue;
        }
        try {
            writeHeld(role);
        } catch (const PlatformFailure&) {
            // Nobody is left to tell at the program's end; the file is shorter by what
            // could not be written, which is what a reader of it sees.
        }
    }
    m_open.clear(); // a QSaveFile destroyed without commit leaves the old file alone
}

QString BinaryFiles::inUseText(const QString& name)
{
    return QStringLiteral("The work file %1 is in use by another dump (brevin or brevin-cli). "
                          "Let that dump end, or choose another target name.")
        .arg(name);
}

FileSystem::Identity BinaryFiles::identity(FileRole role) const
{
    struct stat status
    {
    };
    if (::fstat(device(role).handle(), &status) != 0)
        throw PlatformFailure(QString::fromLocal8Bit(std::strerror(errno)));
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

QString BinaryFiles::currentName(FileRole role) const
{
    const OpenFile& open = findOpen(m_open, role);
    const auto linked =
        FileSystem::linkTarget(QStringLiteral("/proc/self/fd/%1").arg(open.device->handle()));
    if (!linked || !linked->startsWith(QLatin1Char('/')))
        return open.name;
    return linked->endsWith(QLatin1String(" (deleted)")) ? QString() : *linked;
}

bool BinaryFiles::isOpen(FileRole role) const
{
    return m_open.contains(role);
}

QString BinaryFiles::fileName(FileRole role) const
{
    return findOpen(m_open, role).name;
}

void BinaryFiles::put(FileRole role, std::optional<qint64> position, const QByteArray& bytes)
{
    writeHeld(role);
    write(role, position, bytes);
    flush(role);
}

void BinaryFiles::putHeld(FileRole role, QByteArrayView bytes)
{
    entry(role).held += bytes;
}

void BinaryFiles::flush(FileRole role)
{
    writeHeld(role);
    QFileDevice& file = device(role);
    if (!(file.flush() || file.flush()))
        fail(file);
}

void BinaryFiles::dropEarlier(FileRole role)
{
    writeHeld(role);
    OpenFile& open = entry(role);
    QFileDevice& file = *open.device;
    if (!file.resize(file.pos()))
        fail(file);
    open.earlierEnd = 0;
}

void BinaryFiles::writeHeld(FileRole role)
{
    OpenFile& open = entry(role);
    if (open.held.isEmpty())
        return;
    // Gone from memory either way: a failure to write them ends the file's use.
    write(role, std::nullopt, std::exchange(open.held, {}));
}

void BinaryFiles::write(FileRole role, std::optional<qint64> position, const QByteArray& bytes)
{
    OpenFile& open = entry(role);
    QFileDevice& file = *open.device;
    if (position)
        seekTo(file, *position);
    if (const qint64 at = file.pos(); at < open.earlierEnd && !bytes.isEmpty()) {
        const QByteArray earlier = get(role, at + 1, qMin(bytes.size(), open.earlierEnd - at));
        if (earlier != bytes.first(earlier.size())) {
            if (!file.resize(at))
                fail(file);
            open.earlierEnd = 0;
        }
        seekTo(file, at + 1);
    }
    qint64 written = file.write(bytes);
    // Qt gives no reason for a write that stops part way (a full disk) and keeps the
    // rest: trying the rest once more finishes it or fails with the system's words.
    if (written >= 0 && written < bytes.size()) {
        const qint64 rest = file.write(bytes.sliced(written));
        written = rest < 0 ? -1 : written + rest;
    }
    if (written != bytes.size())
        fail(file);
}

QByteArray BinaryFiles::get(FileRole role, qint64 position, qint64 count)
{
    writeHeld(role);
    QFileDevice& file = device(role);
    seekTo(file, position);
    QByteArray bytes = file.read(count);
    if (bytes.size() == count)
        return bytes;
    if (file.error() != QFileDevice::NoError)
        fail(file);
    throw PlatformFailure(QStringLiteral("Input past end of file"));
}

qint64 BinaryFiles::length(FileRole role)
{
    writeHeld(role);
    return device(role).size();
}

BinaryFiles::OpenFile& BinaryFiles::entry(FileRole role)
{
    return findOpen(m_open, role);
}

QFileDevice& BinaryFiles::device(FileRole role) const
{
    return *findOpen(m_open, role).device;
}
