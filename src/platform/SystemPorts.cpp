// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemPorts.h"

#include <QSerialPortInfo>

// Copies what Qt's port enumeration reports into PortFacts, keeping Qt's order. Vendor and product
// numbers are set only where the port has them; otherwise the fields keep their defaults. Without
// ports the list is empty.
QList<PortFacts> systemPorts()
{
    QList<PortFacts> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortFacts port;
        port.systemLocation = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        ports.append(port);
    }
    return ports;
}
