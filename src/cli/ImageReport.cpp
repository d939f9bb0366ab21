#include "ImageReport.h"

#include "ExitCodes.h"

#include <QCryptographicHash>
#include <QFile>

int reportImage(const QString& path, std::FILE* out, QString& error)
{
    QFile image(path);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    if (!image.open(QIODevice::ReadOnly) || !sha256.addData(&image)) {
        error = path + QStringLiteral(": ") + image.errorString();
        return ExitCode::PortOrFile;
    }
    std::fprintf(out, "image: %s\nsize: %lld bytes\nsha256: %s\n", qPrintable(path),
                 static_cast<long long>(image.size()), sha256.result().toHex().constData());
    std::fflush(out);
    return ExitCode::Success;
}
