#include "WorkFileName.h"

namespace {

constexpr qsizetype kReplaced = 3;

bool sameFileName(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace

QString workFileNameFor(const QString& targetName)
{
    return targetName.left(qMax<qsizetype>(0, targetName.size() - kReplaced)) +
           QStringLiteral("tmp");
}

std::optional<QString> targetRefusal(const QString& targetName)
{
    if (targetName.size() < kReplaced)
        return QStringLiteral("The name \"%1\" is too short for a target file: it needs at least "
                              "three characters.")
            .arg(targetName);
    // The work file is deleted after a successful dump; it must never be the image.
    if (sameFileName(workFileNameFor(targetName), targetName))
        return QStringLiteral("\"%1\" cannot be the target file: its work file would be the "
                              "target itself. Choose a name that does not end in \"tmp\".")
            .arg(targetName);
    return std::nullopt;
}
