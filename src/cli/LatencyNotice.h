// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <optional>

class SerialControl;
class TerminalOutput;

// Above this a USB serial adapter's latency timer is worth a word: the link waits for
// it once for every block and once for every reply.
constexpr std::chrono::milliseconds kLatencyWorthANote{2};

// The note for a latency timer read from timerFile, or nothing when it is low or unknown.
std::optional<QString> latencyNotice(const QString& device, const QString& timerFile,
                                     std::optional<std::chrono::milliseconds> timer);

// Says when the port has opened (once a run) if its adapter holds received bytes back.
void noteSlowAdapter(SerialControl& port, TerminalOutput& output,
                     const QString& sysRoot = QStringLiteral("/sys"));
