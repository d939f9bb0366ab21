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
    // The image is complete either way: a report nobody reads is no failure of the dump.
    std::fprintf(out, "image: %s\nsize: %lld bytes\nsha256: %s\n", qPrintable(path),
                 static_cast<long long>(image.size()), sha256.result().toHex().constData());
    std::fflush(out);
    return {};
}

CliOutcome reportCheck(const QString& path, const ImageCheck::Verdict& verdict)
{
    if (!verdict.identical)
        return CliOutcome::failure(
            ExitCode::Differs,
            QStringLiteral("the calculator's ROM differs from %1: first at byte offset %2 (0x%3); "
                           "%4 of %5 blocks differ.")
                .arg(path)
                .arg(verdict.firstDifference)
                .arg(verdict.firstDifference, 0, 16)
                .arg(verdict.differingBlocks)
                .arg(verdict.blocks));
    if (const CliOutcome reported = reportImage(path, stdout); !reported.succeeded())
        return reported;
    std::fprintf(stdout, "verified: identical to the calculator's ROM, all %lld blocks\n",
                 static_cast<long long>(verdict.blocks));
    std::fflush(stdout);
    return {};
}
