#include "FileSystem.h"

#include "PlatformFailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace FileSystem {

QString lookUp(const QString& name)
{
    if (name.isEmpty())
        return {};
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(name).constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        throw PlatformFailure(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const QFileInfo info(name);
    if (!S_ISREG(status.st_mode) || info.isHidden())
        return {};
    return info.fileName();
}

void remove(const QString& name)
{
    QFile file(name);
    if (!file.remove())
        throw PlatformFailure(file.errorString());
}

} // namespace FileSystem
