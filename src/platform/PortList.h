// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// COM 1..COM 4 come first in every port list, under their own names.
constexpr int kComPorts = 4;

// What the system says about one serial port; empty where it does not know.
struct PortFacts
{
    QString systemLocation{}; // the device path, e.g. /dev/ttyUSB0
    QString description{};    // e.g. "FT232R USB UART"
    QString manufacturer{};
    QString serialNumber{};
    std::optional<quint16> vendorId{};
    std::optional<quint16> productId{};
};

// Where the ports come from: the system (SystemPorts.h), or a table in a test.
using PortSource = std::function<QList<PortFacts>()>;

// The COM number (1..4) whose device this is, or 0 for any other port.
int comNumberOf(const QString& systemLocation);

// "/dev/ttyUSB0 — FT232R USB UART, FTDI (0403:6001), serial A50285BI": the path first,
// then whatever is known about the hardware.
QString portLabel(const PortFacts& port);

// One entry per device: the devices of COM 1..4 in that order, then every other port by
// its path, numbers compared by value (ttyUSB2 before ttyUSB10).
struct OrderedPorts
{
    QList<PortFacts> com;
    QList<PortFacts> others;
};
OrderedPorts orderPorts(const QList<PortFacts>& ports);

// The ports whose serial number is exactly this one.
QList<PortFacts> portsWithSerialNumber(const QList<PortFacts>& ports, const QString& serialNumber);
