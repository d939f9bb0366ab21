// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImageReport.h"

#include <QCryptographicHash>
#include <QFile>

CliOutcome reportImage(const QString& path, std::FILE* out)
{
    QFile image(path);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    if (!image.open(QIODevice::ReadOnly) || !sha256.addData(&image))
        return CliOutcome::failure(ExitCode::PortOrFile,
                                   path + QStringLiteral(": ") + image.errorString());
    std::fprintf(out, "image: %s\nsize: %lld bytes\nsha256: %s\n", qPrintable(path),
                 static_cast<long long>(image.size()), sha256.result().toHex().constData());
    std::fflush(out);
    return {};
}
