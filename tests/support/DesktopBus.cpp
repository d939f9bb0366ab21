// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DesktopBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

// Runs two private bus daemons and a process of recording services, and reads back what those
// services wrote. start brings up the daemons first, because the services need both addresses in
// their environment. The services and this class share only the records file in the temporary
// folder: the services append lines, and waitFor and records read them. Separate functions at the
// end point a process at addresses where no bus listens.
DesktopBus::DesktopBus() = default;

DesktopBus::~DesktopBus()
{
    // The services go first, while their buses are still there to serve them.
    stopServices();
    for (QProcess* daemon : {&m_sessionDaemon, &m_systemDaemon}) {
        daemon->terminate();
        daemon->waitForFinished(3000);
    }
}

bool DesktopBus::start(Portal portal)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Each step runs only if the one before succeeded, so m_error describes the first failure.
    return startDaemon(m_sessionDaemon, m_sessionAddress) &&
           startDaemon(m_systemDaemon, m_systemAddress) && startServices(portal);
}

bool DesktopBus::startDaemon(QProcess& daemon, QString& address)
{
    // --session: a bus anyone of this user may use, with no policy beyond that.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--nopidfile"),
                  QStringLiteral("--address=unix:tmpdir=") + m_dir.path(),
                  QStringLiteral("--print-address=1")});
    // The daemon prints its address on stdout once it is listening, so the first output means that
    // clients can connect.
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + daemon.errorString();
        return false;
    }
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    return !address.isEmpty();
}

void DesktopBus::use() const
{
    // Qt opens its session and system connections once per process and keeps them, so this must
    // come before their first use here.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionAddress.toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemAddress.toUtf8());
}

bool DesktopBus::startServices(Portal portal)
{
    // The services append to this file. A "ready" line left from an earlier run would end the wait
    // below too soon.
    QFile::remove(m_dir.filePath(QStringLiteral("records")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The addresses are passed to the child directly, so the services reach the private buses even
    // if use() was not called.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemAddress);
    m_services.setProcessEnvironment(environment);
    m_services.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--log"), m_dir.filePath(QStringLiteral("records"))};
    if (portal == Portal::Absent)
        arguments << QStringLiteral("--no-portal");
    m_services.start(QStringLiteral(BREVIN_TEST_DESKTOP), arguments);
    if (!waitFor(QStringLiteral("ready"))) {
        m_error = QStringLiteral("the recording services did not start");
        return false;
    }
    return true;
}

void DesktopBus::stopServices()
{
    if (m_services.state() == QProcess::NotRunning)
        return;
    m_services.terminate();
    m_services.waitForFinished(3000);
}

bool DesktopBus::restartServices(Portal portal)
{
    stopServices();
    return startServices(portal);
}

QStringList DesktopBus::records() const
{
    QFile file(m_dir.filePath(QStringLiteral("records")));
    // Before the services have created the file there are no records, which is not an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // This line marks the end of start-up and is not a call or signal.
    lines.removeAll(QStringLiteral("ready"));
    return lines;
}

QStringList DesktopBus::recordsStartingWith(const QString& prefix) const
{
    QStringList found;
    for (const QString& line : records())
        if (line.startsWith(prefix))
            found << line;
    return found;
}

bool DesktopBus::waitFor(const QString& prefix, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Opened anew on each pass, because another process creates and extends the file. It is
        // read before the deadline is checked, so even a timeout of zero looks once.
        QFile file(m_dir.filePath(QStringLiteral("records")));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith(prefix.toUtf8()))
                    return true;
        if (deadline.hasExpired())
            return false;
        // Calls and replies that this process has queued may need the event loop before a record
        // can appear.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

namespace {

// Well-formed addresses with no socket behind them. Unset variables would not do, since the bus
// library then falls back to its default buses.
constexpr char kNoSessionBus[] = "unix:path=/nonexistent/brevin-test/session";
constexpr char kNoSystemBus[] = "unix:path=/nonexistent/brevin-test/system";

} // namespace

void useNoBus()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", kNoSystemBus);
}

QProcessEnvironment environmentWithoutABus()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the returned copy changes; this process keeps its own addresses.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QLatin1String(kNoSessionBus));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QLatin1String(kNoSystemBus));
    return environment;
}
