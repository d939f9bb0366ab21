// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What brevin's own command line asks for. Qt's options (-platform, -style, ...) belong
// to QApplication, which takes them out of its arguments.
struct GuiCommand
{
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    QString text;        // the help or version text, or what is wrong with the arguments
    QString port = {};   // a device to list and choose; absolute
    int sizeRow = -1;    // the ROM size's row, -1 for none
    QString target = {}; // absolute
    bool keepAwake = true;
};

GuiCommand readGuiCommandLine(const QStringList& arguments);

// --help and --version, answered before QApplication so that they need no display.
// The exit code when one of them was asked for.
std::optional<int> answerHelpOrVersion(int& argc, char* argv[]);

// Arguments left over once QApplication took its own: the exit code of a usage error.
std::optional<int> refuseLeftOverArguments(const QStringList& arguments);
