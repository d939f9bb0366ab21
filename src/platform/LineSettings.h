// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

// A serial line's speed and framing; the defaults are the calculator link's 9600 baud,
// 8 data bits, no parity, 1 stop bit.
struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Reads a line setting written as "baud,parity,data bits,stop bits", e.g. "9600,N,8,1":
// parity N, E or O, 5 to 8 data bits, 1 or 2 stop bits.
std::optional<LineSettings> parseLineSettings(const QString& text);
