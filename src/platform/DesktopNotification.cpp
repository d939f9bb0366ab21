// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopNotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

// Builds a single Notify call and queues it on the session bus, returning at once whether or not
// anything will show it.
void notifyDesktop(const QString& desktopId, const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopId}};
    // The service matches arguments by order and D-Bus type, hence 0u: an unsigned id of 0
    // replaces no earlier notification. The final -1 leaves the display time to the service.
    notify << QCoreApplication::applicationName() << 0u << desktopId << summary << body
           << QStringList() << hints << -1;
    bus.send(notify);
}
