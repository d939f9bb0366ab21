#pragma once

#include "CliOutcome.h"
#include "PortList.h"

#include <QStringList>

// One run of brevin-cli with its arguments; the serial ports come from ports.
CliOutcome runCli(const QStringList& arguments, const PortSource& ports);
