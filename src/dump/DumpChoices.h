// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/RomSizes.h"

#include <QString>

// The port the user chose: nothing yet, COM 1..COM 4, or another serial device by
// its path.
class PortChoice final
{
public:
    PortChoice() = default; // nothing chosen

    static PortChoice com(int number)
    {
        PortChoice choice;
        choice.m_com = number;
        return choice;
    }
    static PortChoice device(const QString& path)
    {
        PortChoice choice;
        choice.m_device = path;
        return choice;
    }

    bool isChosen() const { return m_com > 0 || !m_device.isEmpty(); }
    int comNumber() const { return m_com; }                // 1 to 4; 0 for a device
    const QString& devicePath() const { return m_device; } // empty for COM n
    bool operator==(const PortChoice&) const = default;

private:
    int m_com = 0;
    QString m_device;
};

// What the dump reads of the user's choices, as the main window (or a command line)
// holds them.
class DumpChoices
{
public:
    virtual ~DumpChoices() = default;

    virtual PortChoice portChoice() const = 0;
    virtual SizeChoice sizeChoice() const = 0;
    virtual QString targetName() const = 0;

    // While a dump runs every choice and the start button refuse input.
    virtual void setDumpRunning(bool running) = 0;
};
