#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>

namespace TestFiles {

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

} // namespace TestFiles
