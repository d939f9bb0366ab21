// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace {

// Takes and gives back a lock against suspend and idling through D-Bus calls whose answers arrive
// later in slots. hold() picks the portal or logind; a portal call that cannot be sent, fails or
// brings no handle leads on to logind, and a failure there ends in unavailable(). m_wanted records
// what the caller asked for, m_portalHandle and m_logindLock what was granted, so a grant that
// finds m_wanted false goes straight to letGo().
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");

// Bits of the portal's flags argument; askPortal() joins them into 4 | 8 = 12.
constexpr uint kPortalSuspend = 4;
constexpr uint kPortalIdle = 8;
// A call still unanswered after this time ends in its failed slot, so a silent portal gives way to
// logind after ten seconds.
constexpr int kAnswerWithinMs = 10000;

} // namespace

SleepInhibitor::SleepInhibitor(Ways ways, QObject* parent) : QObject(parent), m_ways(ways) {}

SleepInhibitor::~SleepInhibitor()
{
    release();
}

void SleepInhibitor::hold(const QString& reason, const QString& window)
{
    m_reason = reason;
    m_window = window;
    // A repeated call sends no second request. It still replaces the texts, and a later fallback
    // to logind sends the newer reason.
    if (m_wanted)
        return;
    m_wanted = true;
    if (m_ways == Ways::PortalOrLogind && QDBusConnection::sessionBus().isConnected())
        askPortal();
    else
        askLogind();
}

void SleepInhibitor::release()
{
    // Cleared first because letGo() can only return what has already arrived; an answer still
    // under way checks this flag.
    m_wanted = false;
    letGo();
}

void SleepInhibitor::askPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    // The flags must go out as an unsigned integer, which the uint constants ensure: D-Bus matches
    // arguments by type.
    call << m_window << (kPortalSuspend | kPortalIdle)
         << QVariantMap{{QStringLiteral("reason"), m_reason}};
    // When the call cannot be queued neither slot will run, so the fallback has to start here.
    if (!QDBusConnection::sessionBus().callWithCallback(
            call, this, SLOT(portalAnswered(QDBusMessage)), SLOT(portalFailed(QDBusError)),
            kAnswerWithinMs))
        askLogind();
}

void SleepInhibitor::portalAnswered(const QDBusMessage& reply)
{
    // A reply without arguments gives an invalid variant and so an empty path, handled like a
    // refusal.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (handle.isEmpty()) {
        askLogind();
        return;
    }
    // Stored before the check, since letGo() closes the request by this handle.
    m_portalHandle = handle;
    if (!m_wanted)
        letGo();
}

void SleepInhibitor::portalFailed(const QDBusError&)
{
    // No portal, or one whose desktop cannot inhibit: logind may still.
    if (m_wanted)
        askLogind();
}

void SleepInhibitor::askLogind()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        Q_EMIT unavailable(bus.lastError().isValid() ? bus.lastError().message()
                                                     : QStringLiteral("no system bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLogindService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // What to inhibit, who asks, why, and the mode: "block" holds sleep off altogether, where
    // "delay" would only postpone it.
    call << QStringLiteral("sleep:idle") << QStringLiteral("brevin") << m_reason
         << QStringLiteral("block");
    if (!bus.callWithCallback(call, this, SLOT(logindAnswered(QDBusMessage)),
                              SLOT(logindFailed(QDBusError)), kAnswerWithinMs))
        Q_EMIT unavailable(bus.lastError().message());
}

void SleepInhibitor::logindAnswered(const QDBusMessage& reply)
{
    m_logindLock = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    if (!m_wanted)
        letGo();
}

void SleepInhibitor::logindFailed(const QDBusError& error)
{
    if (m_wanted)
        Q_EMIT unavailable(error.message());
}

void SleepInhibitor::letGo()
{
    // Also reached with nothing held, when no message is sent.
    if (!m_portalHandle.isEmpty()) {
        // The portal's request object stands for the lock; closing it releases it.
        const QDBusMessage close = QDBusMessage::createMethodCall(
            kPortalService, m_portalHandle, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Close"));
        QDBusConnection::sessionBus().send(close);
        m_portalHandle.clear();
    }
    // logind lets go once the last copy of its descriptor is closed.
    m_logindLock = QDBusUnixFileDescriptor();
}
