// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// A private desktop for D-Bus tests: two dbus-daemons, one as the session bus and one
// standing in for the system bus, with brevin-test-desktop's recording services on them.
// use() points this process (and every child started later) at them.
class DesktopBus final
{
public:
    enum class Portal { Present, Absent };

    DesktopBus();
    ~DesktopBus();
    DesktopBus(const DesktopBus&) = delete;
    DesktopBus& operator=(const DesktopBus&) = delete;

    bool start(Portal portal = Portal::Present); // false: errorString() says why
    QString errorString() const { return m_error; }
    void use() const;
    // Restarts the services, with or without the portal, and forgets the records.
    bool restartServices(Portal portal);

    QStringList records() const; // one line per call or signal, in order
    QStringList recordsStartingWith(const QString& prefix) const;
    // Waits, with the event loop running, until a record starts with prefix.
    bool waitFor(const QString& prefix,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    bool startDaemon(QProcess& daemon, QString& address);
    bool startServices(Portal portal);
    void stopServices();

    QTemporaryDir m_dir;
    QProcess m_sessionDaemon;
    QProcess m_systemDaemon;
    QProcess m_services;
    QString m_sessionAddress;
    QString m_systemAddress;
    QString m_error;
};

// Buses that cannot be reached, no session bus and no system bus: for this process, or
// for a child given the returned environment.
void useNoBus();
QProcessEnvironment environmentWithoutABus();
