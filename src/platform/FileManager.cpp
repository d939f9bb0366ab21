// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

// Asks the desktop over the session bus to show a file, and falls back to the caller's openFolder
// when that fails. The fallback runs before the function returns if there is no bus, or later from
// the event loop if the call errors or gets no answer within this limit.
constexpr int kAnswerWithinMs = 10000;

} // namespace

void showInFileManager(const QString& file, std::function<void(const QString& folder)> openFolder)
{
    const QString folder = QFileInfo(file).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()}
         << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerWithinMs));
    // The function has returned by the time this runs, so the lambda owns copies of what it needs.
    // The watcher has no parent and must delete itself.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = std::move(openFolder)] {
                         if (watcher->isError())
                             openFolder(folder);
                         watcher->deleteLater();
                     });
}
