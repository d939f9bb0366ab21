#pragma once

#include "PortList.h"

#include <QStringList>

// One run of brevin-cli with its arguments; the serial ports come from ports. Returns
// the exit code.
int runCli(const QStringList& arguments, const PortSource& ports);
