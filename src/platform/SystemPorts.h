#pragma once

#include "PortList.h"

// The serial ports the system reports now (through Qt's port enumeration).
QList<PortFacts> systemPorts();
