// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The driver's low-latency switch of an open serial device. Each call returns 0 or the
// errno of its failure.
struct LowLatencySwitch
{
    std::function<int(int fd, bool& on)> read;
    std::function<int(int fd, bool on)> write;
};

// ASYNC_LOW_LATENCY through TIOCGSERIAL/TIOCSSERIAL on Linux; elsewhere every call fails
// with ENOTTY.
LowLatencySwitch systemLowLatencySwitch();

// Asks the driver of an open port to hand over received bytes at once: a USB serial
// adapter otherwise holds short bursts for its latency timer (16 ms by default), once
// for every block and once for every reply. The earlier setting comes back when this
// ends. A driver without the switch (a pseudo-terminal, for one) is normal.
class LowLatencyMode final
{
public:
    LowLatencyMode(int fd, LowLatencySwitch driver);
    ~LowLatencyMode(); // gives the earlier setting back, if it was changed
    LowLatencyMode(const LowLatencyMode&) = delete;
    LowLatencyMode& operator=(const LowLatencyMode&) = delete;

    // The device was closed under us: its descriptor may already name another file.
    void forget() { m_switchedOn = false; }

private:
    int m_fd;
    LowLatencySwitch m_driver;
    bool m_switchedOn = false;
};

// Where the driver of a USB serial adapter shows its latency timer:
// <sysRoot>/class/tty/<name>/device/latency_timer, for /dev/<name> or a link to it.
QString latencyTimerFile(const QString& device, const QString& sysRoot = QStringLiteral("/sys"));

// The timer read from that file; nothing where the driver has none.
std::optional<std::chrono::milliseconds> latencyTimerOf(const QString& timerFile);
