// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LineSettings.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

// The value a field names in a short table of the spellings the link uses.
template <typename Value>
std::optional<Value> lookUp(const QString& field,
                            std::initializer_list<std::pair<const char*, Value>> table)
{
    for (const auto& [spelling, value] : table) {
        // The whole field must match, but spaces around it and its case do not count: " n " finds
        // "N", while "1.5" does not find "1".
        if (field.trimmed().compare(QLatin1String(spelling), Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<LineSettings> parseLineSettings(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    // The split keeps empty parts: "9600,N,8" stops here with three fields, "9600,N,8," passes
    // with four and fails on its empty stop bits.
    if (fields.size() != 4)
        return std::nullopt;
    LineSettings line;
    bool ok = false;
    line.baudRate = fields[0].trimmed().toInt(&ok);
    if (!ok || line.baudRate <= 0)
        return std::nullopt;
    const auto parity = lookUp<QSerialPort::Parity>(fields[1], {{"N", QSerialPort::NoParity},
                                                                {"E", QSerialPort::EvenParity},
                                                                {"O", QSerialPort::OddParity}});
    const int dataBits = fields[2].trimmed().toInt(&ok);
    const auto stopBits = lookUp<QSerialPort::StopBits>(
        fields[3], {{"1", QSerialPort::OneStop}, {"2", QSerialPort::TwoStop}});
    // This check must come before the two optionals are dereferenced; ok now speaks for the data
    // bits, the baud rate's result having been tested above.
    if (!parity || !ok || dataBits < 5 || dataBits > 8 || !stopBits)
        return std::nullopt;
    line.parity = *parity;
    // Qt numbers Data5 to Data8 as 5 to 8, so the range check makes this cast valid.
    line.dataBits = static_cast<QSerialPort::DataBits>(dataBits);
    line.stopBits = *stopBits;
    return line;
}
