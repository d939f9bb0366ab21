// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOutcome.h"
#include "platform/PortList.h"

#include <QStringList>

// One run of brevin-cli with its arguments; the serial ports come from ports.
CliOutcome runCli(const QStringList& arguments, const PortSource& ports);
