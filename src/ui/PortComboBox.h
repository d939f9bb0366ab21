// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PortList.h"

#include <QComboBox>

// The port list: COM 1..COM 4 (item data 1..4), then every other serial port the system
// reports, named by what it is (item data: its path). The other ports are looked up
// again whenever the list opens, so an adapter plugged in later shows up; the chosen
// port stays chosen while it exists. Nothing changes while a dump runs.
class PortComboBox final : public QComboBox
{
    Q_OBJECT

public:
    explicit PortComboBox(QWidget* parent = nullptr);

    // Where the ports come from; they are looked up at once.
    void setPortSource(PortSource source);
    void setDumpRunning(bool running) { m_dumpRunning = running; }
    // A device the system does not list (a pseudo-terminal, say) joins the list for
    // good and is chosen.
    void chooseDevice(const QString& path);

    void showPopup() override;

private:
    void refresh();

    PortSource m_source;
    QString m_givenDevice;
    bool m_dumpRunning = false;
};
