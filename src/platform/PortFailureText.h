// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSerialPort>
#include <QString>

// The texts a serial port's failures are reported in, in the windows and in brevin-cli
// alike: each names the port, gives the system's words and, where the user can do
// something about it, what.
namespace PortFailureText {

// What the device node tells about a refused open.
struct DeviceAccess
{
    bool denied = false; // this user may not read and write it
    QString group;       // the device's group; empty when unknown
};

// Looks at the device node: whether this user may read and write it, and its group.
DeviceAccess deviceAccess(const QString& path);

// The port could not be opened; reason is the system's text for error.
QString openFailed(const QString& port, QSerialPort::SerialPortError error, const QString& reason,
                   const DeviceAccess& access);

// Another program holds the port: the words of a refused lock.
QString inUse(const QString& port);

// The device went away under an open port; detail is the system's text, if any.
QString hungUp(const QString& port, const QString& detail = {});

// Any other failure of the port or its settings.
QString failed(const QString& port, const QString& reason);

} // namespace PortFailureText
