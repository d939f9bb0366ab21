// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImageReport.h"

#include "files/ImageFacts.h"

CliOutcome reportImage(const QString& path, std::FILE* out)
{
    const ImageFacts facts = readImageFacts(path);
    if (!facts.error.isEmpty())
        return CliOutcome::failure(ExitCode::PortOrFile, path + QStringLiteral(": ") + facts.error);
    std::fprintf(out, "image: %s\nsize: %lld bytes\nsha256: %s\n", qPrintable(path),
                 static_cast<long long>(facts.size), facts.sha256.constData());
    std::fflush(out);
    return {};
}
