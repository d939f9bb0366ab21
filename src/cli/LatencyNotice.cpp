// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LatencyNotice.h"

#include "cli/TerminalOutput.h"
#include "platform/LowLatency.h"
#include "platform/SerialControl.h"

// Tells the user, once the port is open, that its adapter's latency timer is slow. noteSlowAdapter
// waits for the port's signal and looks up the timer file and its value; latencyNotice works from
// its arguments alone and decides whether there is anything to say.
std::optional<QString> latencyNotice(const QString& device, const QString& timerFile,
                                     std::optional<std::chrono::milliseconds> timer)
{
    // With the limit at 2 ms, a timer of 2 stays quiet and one of 16 gives the note.
    if (!timer || *timer <= kLatencyWorthANote)
        return std::nullopt;
    return QStringLiteral("brevin-cli: the adapter on %1 holds received bytes back for up to "
                          "%2 ms (its latency timer), which slows every block down. For 1 ms: "
                          "echo 1 | sudo tee %3 (the README shows a udev rule that keeps it).")
        .arg(device)
        .arg(timer->count())
        .arg(timerFile);
}

void noteSlowAdapter(SerialControl& port, TerminalOutput& output, const QString& sysRoot)
{
    // output is captured by reference and must outlive the connection, which ends with the port;
    // sysRoot is copied, since the caller's string may be gone by then.
    QObject::connect(&port, &SerialControl::portOpened, &port, [&port, &output, sysRoot] {
        // Read after the port opened: the low-latency request may have lowered it.
        const QString device = port.portName();
        const QString file = latencyTimerFile(device, sysRoot);
        if (const auto note = latencyNotice(device, file, latencyTimerOf(file)))
            output.line(*note);
    });
}
