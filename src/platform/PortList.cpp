// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortList.h"

#include "platform/SerialControl.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Compares digit runs by their value, so ttyUSB2 sorts before ttyUSB10.
bool naturalLess(const QString& a, const QString& b)
{
    // Each string has its own index, because equal numbers may differ in length.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            const QString numberA = a.mid(startA, i - startA);
            const QString numberB = b.mid(startB, j - startB);
            const qulonglong valueA = numberA.toULongLong();
            const qulonglong valueB = numberB.toULongLong();
            // For ttyUSB2 and ttyUSB10 the runs give 2 and 10, so ttyUSB2 comes first; by
            // characters '1' would sort before '2'.
            if (valueA != valueB)
                return valueA < valueB;
            if (numberA != numberB) // 007 and 7: the shorter first, for a total order
                return numberA.size() < numberB.size();
            // Both indexes already stand behind the equal runs, so the comparison goes on from
            // there.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One string has run out: the one with nothing left is a prefix of the other and sorts first.
    // Equal strings give 0 < 0, false, as std::sort requires.
    return a.size() - i < b.size() - j;
}

QString hex4(quint16 value)
{
    // Zeros fill up to four digits: 0x403 becomes "0403".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

} // namespace

int comNumberOf(const QString& systemLocation)
{
    const QString name = QFileInfo(systemLocation).fileName();
    for (int port = 1; port <= kComPorts; ++port) {
        // Only the last path component is compared, and links are not followed. Where COM 1 is
        // /dev/ttyS0, ttyS3 gives 4 and ttyS4 falls through to 0.
        if (name == QFileInfo(SerialControl::portNameFor(port)).fileName())
            return port;
    }
    return 0;
}

QString portLabel(const PortFacts& port)
{
    QStringList names;
    if (!port.description.isEmpty())
        names.append(port.description);
    // A manufacturer already named in the description, in whatever case, is not repeated.
    if (!port.manufacturer.isEmpty() &&
        !port.description.contains(port.manufacturer, Qt::CaseInsensitive))
        names.append(port.manufacturer);
    QString details = names.join(QStringLiteral(", "));
    // The ids are shown only as a pair; they stand in parentheses after a name, or bare when there
    // is none.
    if (port.vendorId && port.productId) {
        const QString ids = hex4(*port.vendorId) + QLatin1Char(':') + hex4(*port.productId);
        details = details.isEmpty() ? ids : details + QStringLiteral(" (%1)").arg(ids);
    }
    if (!port.serialNumber.isEmpty()) {
        const QString serial = QStringLiteral("serial ") + port.serialNumber;
        details = details.isEmpty() ? serial : details + QStringLiteral(", ") + serial;
    }
    if (details.isEmpty())
        return port.systemLocation;
    return port.systemLocation + QStringLiteral(" \u2014 ") + details;
}

OrderedPorts orderPorts(const QList<PortFacts>& ports)
{
    OrderedPorts ordered;
    QStringList seen;
    for (const PortFacts& port : ports) {
        // The first entry for a path wins, and entries without a path are dropped. Paths are
        // compared as text, so a link and its target count as two.
        if (port.systemLocation.isEmpty() || seen.contains(port.systemLocation))
            continue;
        seen.append(port.systemLocation);
        (comNumberOf(port.systemLocation) > 0 ? ordered.com : ordered.others).append(port);
    }
    std::sort(ordered.com.begin(), ordered.com.end(), [](const PortFacts& a, const PortFacts& b) {
        return comNumberOf(a.systemLocation) < comNumberOf(b.systemLocation);
    });
    std::sort(ordered.others.begin(), ordered.others.end(),
              [](const PortFacts& a, const PortFacts& b) {
                  return naturalLess(a.systemLocation, b.systemLocation);
              });
    return ordered;
}

QList<PortFacts> portsWithSerialNumber(const QList<PortFacts>& ports, const QString& serialNumber)
{
    if (serialNumber.isEmpty()) // ports without a known number all have this one
        return {};
    // Going through orderPorts lists a repeated device once and puts matches in the order of the
    // port list, COM devices first.
    const OrderedPorts ordered = orderPorts(ports);
    QList<PortFacts> found;
    for (const PortFacts& port : ordered.com + ordered.others) {
        if (port.serialNumber == serialNumber)
            found.append(port);
    }
    return found;
}
