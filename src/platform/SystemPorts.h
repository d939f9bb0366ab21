// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortList.h"

// The serial ports the system reports now (through Qt's port enumeration).
QList<PortFacts> systemPorts();
