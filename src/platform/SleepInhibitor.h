// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

class QDBusError;
class QDBusMessage;

// Keeps the machine from suspending while held: through the desktop portal on the
// session bus where there is one (it asks the desktop, as a sandboxed program would),
// else through logind on the system bus, whose lock lasts until its file descriptor is
// closed. Both are asked without waiting for the answer, so a slow bus never holds the
// caller up; an answer that comes after release() is let go at once.
class SleepInhibitor final : public QObject
{
    Q_OBJECT

public:
    enum class Ways { PortalOrLogind, LogindOnly };

    explicit SleepInhibitor(Ways ways, QObject* parent = nullptr);
    ~SleepInhibitor() override; // releases

    // window: the window that asks, as the portal names windows ("x11:<hex id>"), or
    // empty where the platform gives no such name.
    void hold(const QString& reason, const QString& window = {});
    void release();
    bool isHeld() const { return !m_portalHandle.isEmpty() || m_logindLock.isValid(); }

Q_SIGNALS:
    // Neither way could keep the machine awake; why, in the bus's own words.
    void unavailable(const QString& why);

private Q_SLOTS:
    void portalAnswered(const QDBusMessage& reply);
    void portalFailed(const QDBusError& error);
    void logindAnswered(const QDBusMessage& reply);
    void logindFailed(const QDBusError& error);

private:
    void askPortal();
    void askLogind();
    void letGo();

    Ways m_ways;
    QString m_reason;
    QString m_window;
    bool m_wanted = false;
    QString m_portalHandle;
    QDBusUnixFileDescriptor m_logindLock;
};
