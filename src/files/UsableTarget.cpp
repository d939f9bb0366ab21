#include "files/UsableTarget.h"

#include "files/WorkFileName.h"
#include "platform/FileSystem.h"

namespace {

// What stands under name, when it is something no file of ours may replace.
std::optional<QString> entryProblem(const QString& name)
{
    switch (FileSystem::entryAt(name)) {
    case FileSystem::Entry::Missing:
    case FileSystem::Entry::File:
        return std::nullopt;
    case FileSystem::Entry::Folder:
        return QStringLiteral("\"%1\" is a folder.").arg(name);
    case FileSystem::Entry::Other:
        return QStringLiteral("\"%1\" is not a regular file but a device, a pipe or a socket; "
                              "brevin writes only regular files.")
            .arg(name);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> unusableTarget(const QString& target)
{
    if (const auto refusal = targetRefusal(target))
        return refusal;
    if (const auto problem = unusableImage(target))
        return problem;
    if (const auto problem = entryProblem(workFileNameFor(target)))
        return *problem + QStringLiteral(" It would be the work file of \"%1\": move it away or "
                                         "choose another target name.")
                              .arg(target);
    return std::nullopt;
}

std::optional<QString> unusableImage(const QString& target)
{
    if (const auto refusal = fileNameRefusal(target))
        return refusal;
    if (const auto problem = entryProblem(target))
        return *problem + QStringLiteral(" Choose a file name for the ROM image.");
    return std::nullopt;
}
