// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Small helpers for tests that work with real files.
namespace TestFiles {

QByteArray read(const QString& path);
void write(const QString& path, const QByteArray& bytes);
bool exists(const QString& path);

// Keeps a file from being deleted or replaced while it lives: as root the file is
// made immutable (permissions do not stop root), otherwise its folder read-only.
class Undeletable final
{
public:
    explicit Undeletable(const QString& path);
    ~Undeletable();
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;

    bool holds() const { return m_holds; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_holds = false;
};

} // namespace TestFiles
