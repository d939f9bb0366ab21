// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

namespace {

// An object path takes letters, digits and '_' between its slashes.
QString objectPathFor(const QString& desktopId)
{
    QString path = QStringLiteral("/com/canonical/unity/launcherentry/");
    // Letters and digits outside ASCII become '_' too, as do dots and hyphens: "org.example.App"
    // ends the path as "org_example_App".
    for (const QChar c : desktopId)
        path += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
    return path;
}

} // namespace

LauncherEntry::LauncherEntry(const QString& desktopId)
    : m_appUri(QStringLiteral("application://%1.desktop").arg(desktopId)),
      m_objectPath(objectPathFor(desktopId))
{
}

void LauncherEntry::showProgress(double fraction)
{
    // A fraction out of range goes to the nearer end, so 1.2 is sent as 1.0.
    update(std::clamp(fraction, 0.0, 1.0), true);
}

void LauncherEntry::clear()
{
    update(0.0, false);
}

void LauncherEntry::update(double fraction, bool visible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the update is dropped silently, so callers need no check of their own.
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        m_objectPath, QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    // The order matters: first the URI that says whose entry this is, then the map of properties.
    signal << m_appUri
           << QVariantMap{{QStringLiteral("progress"), fraction},
                          {QStringLiteral("progress-visible"), visible}};
    bus.send(signal);
}
