#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QFileDevice;

// Numbered binary files: byte positions count from 1, opening keeps an existing
// file's contents, and every operation raises PlatformFailure on error.
class BinaryFiles final
{
public:
    BinaryFiles();
    ~BinaryFiles();
    BinaryFiles(const BinaryFiles&) = delete;
    BinaryFiles& operator=(const BinaryFiles&) = delete;

    void open(int number, const QString& name);
    // Writes go to a temporary file beside name; close() puts it in place whole,
    // closeAll() throws it away.
    void openReplacing(int number, const QString& name);
    void close(int number);
    void closeAll();

    bool isOpen(int number) const;
    int freeFile() const; // the lowest number not in use
    QString fileName(int number) const;

    // Writes at position (from 1), or at the current position when none is given,
    // and makes sure the bytes reached the file.
    void put(int number, std::optional<qint64> position, const QByteArray& bytes);
    QByteArray get(int number, qint64 position, qint64 count);
    qint64 length(int number);

private:
    QFileDevice& device(int number) const;
    std::map<int, std::unique_ptr<QFileDevice>> m_open;
};
