// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LineSettings.h"
#include "platform/LowLatency.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <chrono>
#include <optional>

// The serial control: port choice, line settings, open, non-blocking reads and
// writes. Every failure of the port raises PlatformFailure with the port's own
// description; a port whose device went away fails instead of reading nothing forever.
class SerialControl final : public QObject
{
    Q_OBJECT

public:
    explicit SerialControl(QObject* parent = nullptr);
    ~SerialControl() override;

    // The platform's name for COM n: COMn on Windows, /dev/ttyS<n-1> elsewhere.
    static QString portNameFor(int commPort);

    void setCommPort(int commPort);      // 1 for COM 1 ...
    void setDevice(const QString& path); // any device by name, instead of a COM number
    QString portName() const;

    void setLineSettings(const LineSettings& line);
    void setPortOpen(bool open);
    bool portOpen() const;

    // Up to atMost of the bytes waiting, oldest first; with none waiting, nothing at once.
    QByteArray read(qsizetype atMost);
    QByteArray readAll();
    void output(const QByteArray& bytes);
    int inBufferCount();

    // Sleeps until a byte waits or the time is up; true when something waits.
    bool waitForInput(std::chrono::milliseconds timeout);

    // Closes the port if it is open, whatever state it is in.
    void release();

    // How the driver's low-latency mode is asked for and given back (a test's fake).
    void setLowLatencySwitch(LowLatencySwitch driver) { m_lowLatencySwitch = std::move(driver); }

Q_SIGNALS:
    void portOpened();

private:
    void throwIfFailed();
    void lockDevice();
    void requestLowLatency();
    qsizetype writeDirectly(const QByteArray& bytes); // how many bytes went out
    void collectQueued();
    void receiveDirectly(std::chrono::milliseconds timeout);
    [[noreturn]] void failWith(const QString& text);

    QSerialPort m_port;
    int m_commPort = 1;
    QString m_device;
    QByteArray m_received; // read from the device, not yet taken
    bool m_queued = false; // the port's own buffer took bytes since it was last emptied
    QString m_failure;
    LowLatencySwitch m_lowLatencySwitch = systemLowLatencySwitch();
    std::optional<LowLatencyMode> m_lowLatency; // while the port is open
};
