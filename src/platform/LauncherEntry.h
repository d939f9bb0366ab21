// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's entry in the task bar or dock, reached through the Unity launcher-entry
// signal that KDE Plasma and the common GNOME docks understand. Without a session bus
// nothing is sent.
class LauncherEntry final
{
public:
    explicit LauncherEntry(const QString& desktopId); // e.g. "org.example.App"

    void showProgress(double fraction); // 0 to 1
    void clear();

private:
    void update(double fraction, bool visible);

    QString m_appUri;
    QString m_objectPath;
};
