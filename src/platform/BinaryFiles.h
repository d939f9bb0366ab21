// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QFileDevice;

// The files a dump holds open at once: the work file collects the accepted payloads
// (opened by the target selection), the image file receives the unpacked ROM.
enum class FileRole { Work, Image };

// Binary files held open by their role: byte positions count from 1, opening keeps an
// existing file's contents, and every operation raises PlatformFailure on error.
class BinaryFiles final
{
public:
    BinaryFiles();
    ~BinaryFiles();
    BinaryFiles(const BinaryFiles&) = delete;
    BinaryFiles& operator=(const BinaryFiles&) = delete;

    void open(FileRole role, const QString& name);
    // Like open, for a file that is written again from its start: the first write
    // that differs from the earlier bytes it lands on cuts them off with everything
    // after them, so the file never mixes new contents with earlier ones that
    // disagree. Earlier bytes that every write so far matched stay. Only a regular
    // file is opened so, never through a symbolic link; a missing one is created. The
    // file is locked while it is open; one locked already is refused (inUseText).
    void openRewriting(FileRole role, const QString& name);
    // Writes go to a temporary file beside name; close() puts it in place whole,
    // closeAll() throws it away. Only a regular file (or a link to one) is replaced.
    void openReplacing(FileRole role, const QString& name);
    // Writes what waits first and raises a failure to do so; the file is closed either way.
    void close(FileRole role);
    // Also writes what waits; at the program's end there is nobody left to tell of a
    // failure, which shows as a shorter file.
    void closeAll();

    bool isOpen(FileRole role) const;
    QString fileName(FileRole role) const;
    // The file itself, whatever name now leads to it.
    FileSystem::Identity identity(FileRole role) const;
    // Where the file is now, as far as the system knows (its folder may have been moved
    // meanwhile): the name it was opened under when that cannot be told; empty when it
    // was deleted.
    QString currentName(FileRole role) const;

    // Why a file opened for rewriting cannot be: another open file holds its lock.
    static QString inUseText(const QString& name);

    // Writes at position (from 1), or at the current position when none is given,
    // and makes sure the bytes reached the file.
    void put(FileRole role, std::optional<qint64> position, const QByteArray& bytes);
    // Writes at the current position; the bytes wait in memory until flush(), the
    // file's next put, get, length or closing. Many small writes cost one system call.
    void putHeld(FileRole role, QByteArrayView bytes);
    // Makes sure every byte written reached the file.
    void flush(FileRole role);
    // Of a file opened for rewriting: cuts off every earlier byte after those written so
    // far, as if it had been started empty.
    void dropEarlier(FileRole role);
    // Exactly count bytes from position; fewer fail ("Input past end of file").
    QByteArray get(FileRole role, qint64 position, qint64 count);
    qint64 length(FileRole role);

private:
    struct OpenFile
    {
        std::unique_ptr<QFileDevice> device;
        QString name; // as opened; a file opened by its descriptor has none of its own
        // Of a file opened for rewriting: the end of the earlier bytes that every
        // write so far matched (0-based, exclusive); 0 when none are left to compare.
        qint64 earlierEnd = 0;
        QByteArray held; // put but not yet written
    };

    void add(FileRole role, std::unique_ptr<QFileDevice> file, const QString& name);
    void write(FileRole role, std::optional<qint64> position, const QByteArray& bytes);
    void writeHeld(FileRole role);
    OpenFile& entry(FileRole role);
    QFileDevice& device(FileRole role) const;
    std::map<FileRole, OpenFile> m_open;
};
