// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LowLatency.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

LowLatencySwitch systemLowLatencySwitch()
{
#ifdef Q_OS_LINUX
    return {[](int fd, bool& on) {
                serial_struct serial{};
                if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
                    return errno;
                on = (serial.flags & ASYNC_LOW_LATENCY) != 0;
                return 0;
            },
            [](int fd, bool on) {
                // The rest of the driver's settings go back as they came: changing only
                // this flag is what an ordinary user may do.
                serial_struct serial{};
                if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
                    return errno;
                if (on)
                    serial.flags |= ASYNC_LOW_LATENCY;
                else
                    serial.flags &= ~ASYNC_LOW_LATENCY;
                return ::ioctl(fd, TIOCSSERIAL, &serial) != 0 ? errno : 0;
            }};
#else
    return {[](int, bool&) { return ENOTTY; }, [](int, bool) { return ENOTTY; }};
#endif
}

LowLatencyMode::LowLatencyMode(int fd, LowLatencySwitch driver)
    : m_fd(fd), m_driver(std::move(driver))
{
    // A driver that lacks the switch or refuses it keeps its own setting: the link
    // works without it, only slower on some adapters.
    bool on = false;
    if (m_driver.read(m_fd, on) != 0 || on)
        return;
    m_switchedOn = m_driver.write(m_fd, true) == 0;
}

LowLatencyMode::~LowLatencyMode()
{
    // Nothing to report it to: the port is being released, and a device that is gone
    // has no setting left to keep.
    if (m_switchedOn)
        m_driver.write(m_fd, false);
}

QString latencyTimerFile(const QString& device, const QString& sysRoot)
{
    // /dev/serial/by-id/... names are links to the tty the driver knows.
    const QFileInfo info(device);
    const QString name = QFileInfo(info.canonicalFilePath()).fileName();
    return sysRoot + QStringLiteral("/class/tty/%1/device/latency_timer")
                         .arg(name.isEmpty() ? info.fileName() : name);
}

std::optional<std::chrono::milliseconds> latencyTimerOf(const QString& timerFile)
{
    QFile timer(timerFile);
    if (!timer.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int milliseconds = timer.read(16).trimmed().toInt(&ok);
    if (!ok || milliseconds < 0)
        return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}
