// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortList.h"

#include <QMetaType>

Q_DECLARE_METATYPE(PortFacts)

// An FTDI adapter as Qt describes one, and the label it gets.
inline PortFacts ftdiAdapter(const QString& path = QStringLiteral("/dev/ttyUSB0"),
                             const QString& serial = QStringLiteral("A50285BI"))
{
    return {path,  QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"), serial, 0x0403,
            0x6001};
}

inline const QString kFtdiLabel =
    QStringLiteral("/dev/ttyUSB0 \u2014 FT232R USB UART, FTDI (0403:6001), serial A50285BI");
