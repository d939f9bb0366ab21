// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PortComboBox.h"

#include "platform/SystemPorts.h"

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    for (int port = 1; port <= kComPorts; ++port)
        addItem(QStringLiteral("COM %1").arg(port), port);
    setPortSource(systemPorts);
    setCurrentIndex(-1);
    // The closed box shows only the start of a label; its tip shows all of it.
    connect(this, &QComboBox::currentIndexChanged, this,
            [this](int index) { setToolTip(itemData(index, Qt::ToolTipRole).toString()); });
}

void PortComboBox::setPortSource(PortSource source)
{
    m_source = std::move(source);
    refresh();
}

void PortComboBox::chooseDevice(const QString& path)
{
    m_givenDevice = path;
    refresh();
    setCurrentIndex(findData(path));
}

void PortComboBox::showPopup()
{
    if (!m_dumpRunning)
        refresh();
    QComboBox::showPopup();
}

void PortComboBox::refresh()
{
    const int chosen = currentIndex();
    const QString chosenDevice = chosen >= kComPorts ? itemData(chosen).toString() : QString();
    while (count() > kComPorts)
        removeItem(count() - 1);
    for (const PortFacts& port : orderPorts(m_source()).others) {
        const QString label = portLabel(port);
        addItem(label, port.systemLocation);
        setItemData(count() - 1, label, Qt::ToolTipRole); // the box shows only its start
    }
    if (!m_givenDevice.isEmpty() && findData(m_givenDevice) < 0) {
        addItem(m_givenDevice, m_givenDevice);
        setItemData(count() - 1, m_givenDevice, Qt::ToolTipRole);
    }
    // A port that went away is no choice any more: the start button asks again.
    setCurrentIndex(chosenDevice.isEmpty() ? chosen : findData(chosenDevice));
}
