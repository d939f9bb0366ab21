// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompts.h"

#include <QString>

#include <functional>

class BinaryFiles;

// Opens name in the work file role, positioned so the first payload lands at
// position 1; earlier contents stay only as long as the payloads agree with them.
// Raises PlatformFailure.
void openWorkFile(BinaryFiles& files, const QString& name);

// How a work file was started.
enum class WorkFileStart {
    Fresh,     // none was there, or the earlier one was deleted: it starts empty
    Earlier,   // the earlier one was kept and opened with its contents
    Cancelled, // nothing was opened
};

// The steps both front ends take to start a target's work file: look it up; when one
// exists and no other dump holds it, askReplace decides (Answer::Yes deletes it, No
// keeps it, Cancel stops); then open it as the work file. The question itself is each front
// end's own. Raises PlatformFailure when another dump holds it, or when the look-up,
// the deletion or the opening fails.
WorkFileStart startWorkFile(BinaryFiles& files, const QString& name,
                            const std::function<Answer()>& askReplace);
