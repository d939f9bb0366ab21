// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
    return QStringLiteral("Brevin done successfully.");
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
    return QStringLiteral("Please run kelvane on your TI92");
}

inline QString connected()
{
    return QStringLiteral("Connected...");
}

inline QString converting()
{
    return QStringLiteral("Converting...");
}

inline QString noReply()
{
    return QStringLiteral("Error receiving Datas 1");
}

inline QString wrongReply()
{
    return QStringLiteral("Error receiving Datas 2");
}

} // namespace SystemText
