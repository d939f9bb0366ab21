// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU one task-bar update costs, sent on the session bus the environment names:
// many updates in a row, timed by the process's own CPU clock.
// Usage: bench_launcher_cost [COUNT]

#include "platform/LauncherEntry.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "bench_launcher_cost: no session bus\n");
        return 1;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    LauncherEntry entry(QStringLiteral("invalid.brevin.Brevin"));
    const double start = cpuSeconds();
    for (int i = 0; i < count; ++i) {
        entry.showProgress(i / double(count));
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    std::printf("update_us %.2f\n", (cpuSeconds() - start) * 1e6 / count);
    return 0;
}
