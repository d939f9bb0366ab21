// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/WorkFile.h"

#include "platform/BinaryFiles.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFailure.h"
#include "platform/Prompts.h"

// Starts a work file by opening it, after settling what happens to one already under that name. A
// lock or a Cancel leaves startWorkFile before anything is deleted or opened.
void openWorkFile(BinaryFiles& files, const QString& name)
{
    files.openRewriting(FileRole::Work, name);
    files.put(FileRole::Work, 1, {});
}

WorkFileStart startWorkFile(BinaryFiles& files, const QString& name,
                            const std::function<Answer()>& askReplace)
{
    if (!FileSystem::lookUp(name).isEmpty()) {
        // Asked about, let alone deleted, it would be lost to the dump that holds it.
        if (FileSystem::isLocked(name))
            throw PlatformFailure(BinaryFiles::inUseText(name));
        const Answer answer = askReplace();
        if (answer == Answer::Cancel)
            return WorkFileStart::Cancelled;
        // Only an explicit Yes reaches the deletion; any answer other than Yes or Cancel keeps the
        // earlier file.
        if (answer != Answer::Yes) {
            openWorkFile(files, name);
            return WorkFileStart::Earlier;
        }
        // Opening alone would keep the earlier contents, so Fresh depends on this removal.
        FileSystem::remove(name);
    }
    openWorkFile(files, name);
    return WorkFileStart::Fresh;
}
