#pragma once

#include <QByteArray>
#include <QString>

// Small helpers for tests that work with real files.
namespace TestFiles {

QByteArray read(const QString& path);
void write(const QString& path, const QByteArray& bytes);
bool exists(const QString& path);

} // namespace TestFiles
