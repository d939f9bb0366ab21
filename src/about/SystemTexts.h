// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "about/EngineText.h"
#include "engine/DumpTexts.h"

#include <QString>

// The texts the program shows in its message boxes and status line, in one place:
// the windows and brevin-cli say the same words.
namespace SystemText {

// The caption of a message box that has no title of its own.
inline QString applicationTitle()
{
    return QStringLiteral("Brevin");
}

inline QString doneTitle()
{
    return QStringLiteral("Done !");
}

inline QString done()
{
    return fromEngine(DumpTexts::done());
}

inline QString errorTitle()
{
    return QStringLiteral("Error !");
}

// What the pending error text holds until a failure sets it.
inline QString errorTextAtLoad()
{
    return QStringLiteral("ErrorText");
}

inline QString replaceQuestion(const QString& target)
{
    return QStringLiteral("Replace existing file - ") + target + QStringLiteral("?");
}

inline QString chooseSize()
{
    return QStringLiteral("Please choose a ROM size.");
}

inline QString choosePort()
{
    return QStringLiteral("Select your COM port.");
}

inline QString chooseTarget()
{
    return QStringLiteral("Choose a target file.");
}

inline QString waitingForCalculator()
{
    return fromEngine(DumpTexts::waitingForCalculator());
}

inline QString connected()
{
    return fromEngine(DumpTexts::connected());
}

inline QString converting()
{
    return fromEngine(DumpTexts::converting());
}

inline QString noReply()
{
    return fromEngine(DumpTexts::noReply());
}

inline QString wrongReply()
{
    return fromEngine(DumpTexts::wrongReply());
}

} // namespace SystemText
