// SPDX-License-Identifier: GPL-3.0-or-later
// Small recording stand-ins for the desktop's services, on the buses given by
// DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS: the portal's Inhibit (left out
// with --no-portal), logind's Inhibit, the notification server, the file manager's
// ShowItems, and a listener for the launcher entry. Every call and signal becomes a line in the log
// file; "ready" once all names are taken. Usage: brevin-test-desktop --log FILE [--no-portal]

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Answers desktop calls on two buses and writes one line for each to a shared log, which another
// process can poll. main opens the log, connects to both buses, puts the service objects on them
// and only then records "ready", so a reader that waits for that line can call at once.
// Inhibitions also leave a line when they are released: the portal's through a request object,
// logind's through the closing of a pipe. The objects live on main's stack and serve until the
// event loop ends.
QFile logFile;

void record(const QString& line)
{
    logFile.write(line.toUtf8() + '\n');
    // The log is read while this process runs, so no line may wait in the buffer.
    logFile.flush();
}

// Stands for one inhibition; the caller releases it by calling Close on the path it was given.
class PortalRequest final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    using QObject::QObject;

public Q_SLOTS:
    void Close()
    {
        // Kept until the services end: deleting an object the bus may still be delivering
        // a call to is not worth the few bytes.
        record(QStringLiteral("portal-released"));
    }
};

class Portal final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options)
    {
        // The counter makes each path unique within a run: the first call gets t1, the second t2.
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/brevin/t%1").arg(++m_count);
        // Registered before the path is returned, so the caller can close the request as soon as
        // it has the reply.
        connection().registerObject(path, new PortalRequest(this), QDBusConnection::ExportAllSlots);
        // Reason and window go into one arg call, so a percent sign and digit inside the reason
        // are not taken for a placeholder.
        record(QStringLiteral("portal-inhibit flags=%1 reason=%2 window=%3")
                   .arg(flags)
                   .arg(options.value(QStringLiteral("reason")).toString(), window));
        return QDBusObjectPath(path);
    }

private:
    int m_count = 0;
};

// Models an inhibitor lock as a pipe: the lock lasts as long as someone holds the write end that
// Inhibit returns.
class Logind final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        int ends[2];
        // Close-on-exec keeps the ends out of any program started from here; an inherited write
        // end would hold the lock open.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return {};
        // The caller holds the write end; its last copy closing is the release.
        auto* watch = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        // The notifier fires for data and also when the last write end closes.
        connect(watch, &QSocketNotifier::activated, this, [watch, fd = ends[0]] {
            char byte;
            // Bytes written by the holder are dropped one at a time. A result of 0 means that no
            // writer is left.
            if (read(fd, &byte, 1) > 0)
                return;
            record(QStringLiteral("logind-released"));
            // Disabled before the descriptor is closed, so the event loop does not watch a number
            // that may be reused. deleteLater is needed because the notifier is still emitting
            // this signal.
            watch->setEnabled(false);
            close(fd);
            watch->deleteLater();
        });
        const QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        // Our own write end has to go, or the pipe would never report its end after the caller
        // lets go.
        close(ends[1]);
        record(QStringLiteral("logind-inhibit what=%1 who=%2 why=%3 mode=%4")
                   .arg(what, who, why, mode));
        return handed;
    }
};

class Notifications final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public Q_SLOTS:
    // Each call gets a new id from 1 upwards, even one that asks to replace an earlier
    // notification. Line breaks in the body become spaces, because the log holds one record per
    // line.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(actions);
        Q_UNUSED(expireTimeout);
        record(QStringLiteral("notify app=%1 icon=%2 entry=%3 summary=%4 body=%5")
                   .arg(appName, appIcon, hints.value(QStringLiteral("desktop-entry")).toString(),
                        summary, QString(body).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        return ++m_count;
    }
    // Tells clients that body text is supported and nothing else, such as action buttons.
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    uint m_count = 0;
};

class FileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        // Several addresses are joined with spaces into one record.
        record(QStringLiteral("filemanager-show uris=%1 startup=%2")
                   .arg(uris.join(QLatin1Char(' ')), startupId));
    }
};

// Receives a broadcast signal instead of serving calls, so it is connected in main and takes no
// name on the bus.
class LauncherListener final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void Update(const QString& appUri, const QVariantMap& properties)
    {
        // Properties missing from the signal are recorded as progress 0 and visible false.
        record(QStringLiteral("launcher uri=%1 progress=%2 visible=%3")
                   .arg(appUri)
                   .arg(properties.value(QStringLiteral("progress")).toDouble())
                   .arg(properties.value(QStringLiteral("progress-visible")).toBool()
                            ? QStringLiteral("true")
                            : QStringLiteral("false")));
    }
};

// The object is registered before the name is taken, so a client that sees the name finds the
// object already there. False means that the path or the name could not be had.
bool serve(QDBusConnection bus, const QString& name, const QString& path, QObject* object)
{
    return bus.registerObject(path, object, QDBusConnection::ExportAllSlots) &&
           bus.registerService(name);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The option needs a value after it; as the last argument it gives the usage text and exit
    // code 2.
    const qsizetype logAt = arguments.indexOf(QStringLiteral("--log"));
    if (logAt < 0 || logAt + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: brevin-test-desktop --log FILE [--no-portal]\n");
        return 2;
    }
    logFile.setFileName(arguments[logAt + 1]);
    // Append mode keeps what the file already holds, so whoever starts this program must remove
    // old records first.
    if (!logFile.open(QIODevice::Append))
        return 1;

    QDBusConnection session = QDBusConnection::sessionBus();
    QDBusConnection system = QDBusConnection::systemBus();
    if (!session.isConnected() || !system.isConnected()) {
        std::fprintf(stderr, "brevin-test-desktop: no bus\n");
        return 1;
    }
    Portal portal;
    Logind logind;
    Notifications notifications;
    LauncherListener launcher;
    FileManager fileManager;
    // The chain stops at the first failure. The empty service and path in the launcher connection
    // match any sender and any object, since each application sends the signal from a path of its
    // own.
    bool ok =
        serve(system, QStringLiteral("org.freedesktop.login1"),
              QStringLiteral("/org/freedesktop/login1"), &logind) &&
        serve(session, QStringLiteral("org.freedesktop.Notifications"),
              QStringLiteral("/org/freedesktop/Notifications"), &notifications) &&
        serve(session, QStringLiteral("org.freedesktop.FileManager1"),
              QStringLiteral("/org/freedesktop/FileManager1"), &fileManager) &&
        session.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                        QStringLiteral("Update"), &launcher, SLOT(Update(QString, QVariantMap)));
    // Without the portal its name stays unowned, so clients see a desktop that has none.
    if (!arguments.contains(QStringLiteral("--no-portal")))
        ok = ok && serve(session, QStringLiteral("org.freedesktop.portal.Desktop"),
                         QStringLiteral("/org/freedesktop/portal/desktop"), &portal);
    if (!ok) {
        std::fprintf(stderr, "brevin-test-desktop: cannot serve\n");
        return 1;
    }
    // Comes last, when every name is taken and the launcher signal is connected.
    record(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "DesktopServices.moc"
