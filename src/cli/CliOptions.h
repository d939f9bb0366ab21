// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOutcome.h"
#include "dump/DumpChoices.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for.
struct CliOptions
{
    enum class Mode { Dump, Recover, Verify, ListPorts };
    Mode mode = Mode::Dump;
    PortChoice port;
    QString serialNumber; // --port serial:XYZ; the port is looked up before the dump
    SizeChoice sizeChoice = SizeChoice::None;
    QString target;          // absolute; for Mode::Verify the image checked
    QString workFile;        // only for Mode::Recover: the work file given by the user
    QByteArray checkedImage; // only for Mode::Verify: the image's bytes
    bool replace = false;
    bool keepAwake = true; // hold off suspend while blocks flow
};

// The options, or how to leave: after the version (printed already) or a usage error.
struct ParsedOptions
{
    std::optional<CliOptions> options;
    CliOutcome outcome;
};

ParsedOptions parseOptions(const QStringList& arguments);

// The program's arguments as text, each decoded with the file-name codec; nothing, with
// a usage outcome, when one does not come back byte for byte (a name that is not valid
// in that encoding would reach the file system as another name).
struct DecodedArguments
{
    std::optional<QStringList> arguments;
    CliOutcome outcome;
};
DecodedArguments decodeArguments(const QList<QByteArray>& raw);

// "COM1".."COM4" name COM 1..COM 4; anything else names a device.
std::optional<PortChoice> portChoiceFor(const QString& text);
