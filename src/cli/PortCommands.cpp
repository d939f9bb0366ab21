// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PortCommands.h"

#include "cli/ExitCodes.h"

#include <QStringList>

// Answers two command-line questions about serial ports from a list the caller hands in: which
// ports there are, and which one bears a given serial number. The listing writes its answer
// straight to the streams, while the lookup prints nothing and returns its error text for the
// caller to show.
int listPorts(const QList<PortFacts>& ports, std::FILE* out, std::FILE* err)
{
    const OrderedPorts ordered = orderPorts(ports);
    if (ordered.com.isEmpty() && ordered.others.isEmpty()) {
        std::fputs("No serial ports found. Is the adapter plugged in?\n", err);
        // Finding nothing is an answer, not a failure: the hint goes to err, so a script reading
        // out gets zero lines and a zero status.
        return ExitCode::Success;
    }
    for (const PortFacts& port : ordered.com + ordered.others)
        std::fprintf(out, "%s\n", qPrintable(portLabel(port)));
    return ExitCode::Success;
}

SerialLookup portWithSerialNumber(const QList<PortFacts>& ports, const QString& serialNumber)
{
    const QList<PortFacts> found = portsWithSerialNumber(ports, serialNumber);
    if (found.isEmpty()) {
        return {std::nullopt, QStringLiteral("no serial port with the serial number \"%1\" is "
                                             "plugged in; brevin-cli --list-ports shows the "
                                             "ports found.")
                                  .arg(serialNumber)};
    }
    // Several ports can match one number. Taking the first could pick the wrong adapter, so the
    // paths are named for the user to choose from.
    if (found.size() > 1) {
        QStringList paths;
        for (const PortFacts& port : found)
            paths.append(port.systemLocation);
        return {std::nullopt, QStringLiteral("the serial number \"%1\" belongs to %2; pass "
                                             "the device path instead.")
                                  .arg(serialNumber, paths.join(QStringLiteral(" and ")))};
    }
    const QString device = found.first().systemLocation;
    // Zero or less means the path has no COM number; it is then kept as a device path.
    if (const int com = comNumberOf(device); com > 0)
        return {PortChoice::com(com), {}};
    return {PortChoice::device(device), {}};
}
