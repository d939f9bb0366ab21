#pragma once

#include "cli/CliOutcome.h"
#include "dump/DumpChoices.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for.
struct CliOptions
{
    enum class Mode { Dump, Recover, ListPorts };
    Mode mode = Mode::Dump;
    PortChoice port;
    QString serialNumber; // --port serial:XYZ; the port is looked up before the dump
    SizeChoice sizeChoice = SizeChoice::None;
    QString target;   // absolute
    QString workFile; // only for Mode::Recover: the work file given by the user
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

// "COM1".."COM4" name COM 1..COM 4; anything else names a device.
std::optional<PortChoice> portChoiceFor(const QString& text);
