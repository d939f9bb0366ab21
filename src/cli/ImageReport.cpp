// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImageReport.h"

#include "files/ImageFacts.h"

// Prints the closing report for an image on disk and, after a comparison, the verdict on it. The
// facts come from the file rather than from the dump, so an image that cannot be read ends as
// PortOrFile even when the comparison found no difference. reportCheck settles a difference first
// and calls reportImage only for an identical image, so the "verified" line follows the image's
// own three lines.
CliOutcome reportImage(const QString& path, std::FILE* out)
{
    const ImageFacts facts = readImageFacts(path);
    if (!facts.error.isEmpty())
        return CliOutcome::failure(ExitCode::PortOrFile, path + QStringLiteral(": ") + facts.error);
    // The image is complete either way: a report nobody reads is no failure of the dump.
    std::fprintf(out, "image: %s\nsize: %lld bytes\nsha256: %s\n", qPrintable(path),
                 static_cast<long long>(facts.size), facts.sha256.constData());
    // A stream to a pipe or file is buffered; the flush puts these lines out before whatever is
    // written elsewhere next.
    std::fflush(out);
    return {};
}

CliOutcome reportCheck(const QString& path, const ImageCheck::Verdict& verdict)
{
    // The offset is given twice, in decimal and in hex: 4096 reads "4096 (0x1000)".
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
