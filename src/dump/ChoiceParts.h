#pragma once

#include <QString>

// A port entry: indexes 0..3 are COM 1..COM 4; entries after them name a device.
struct PortChoice
{
    int index = -1; // -1 when nothing is chosen
    QString device; // empty for the COM entries
};

// The user's choices as the main window (or a command line) holds them.
class ChoiceParts
{
public:
    virtual ~ChoiceParts() = default;

    virtual PortChoice portChoice() const = 0;
    virtual int sizeChoice() const = 0; // -1 none, 0 for 1 MB, otherwise 2 MB
    virtual QString targetName() const = 0;
    virtual QString workFileName() const = 0;

    // While a dump runs the start button and the target field refuse clicks.
    virtual void setDumpRunning(bool running) = 0;
};
