// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpChoices.h"
#include "platform/PortList.h"

#include <QString>

#include <cstdio>
#include <optional>

// --list-ports: every port found, one a line, as the window's port list names them.
// Returns the exit code.
int listPorts(const QList<PortFacts>& ports, std::FILE* out, std::FILE* err);

// --port serial:XYZ: the one port with that serial number, or nothing with the reason.
struct SerialLookup
{
    std::optional<PortChoice> port;
    QString error;
};
SerialLookup portWithSerialNumber(const QList<PortFacts>& ports, const QString& serialNumber);
