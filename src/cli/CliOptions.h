#pragma once

#include "ChoiceParts.h"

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
    int sizeChoice = -1;  // 0 for 1 MB, 1 for 2 MB
    QString target;       // absolute
    QString workFile;     // only for Mode::Recover: the work file given by the user
    bool replace = false;
};

// The options, or the exit code to leave with after help, the version or a usage
// error (printed already).
struct ParsedOptions
{
    std::optional<CliOptions> options;
    int exitCode = 0;
};

ParsedOptions parseOptions(const QStringList& arguments);

// "COM1".."COM4" become the COM entries 0..3; anything else names a device.
std::optional<PortChoice> portChoiceFor(const QString& text);
