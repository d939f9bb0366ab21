// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpWatcher.h"
#include "platform/SleepInhibitor.h"

class TerminalOutput;

// Keeps the machine from suspending while blocks flow, through logind: a terminal, an
// SSH session above all, has no desktop portal. When that cannot be had the dump goes
// on, and the terminal hears it once.
class KeepAwake final : public DumpWatcher
{
public:
    explicit KeepAwake(TerminalOutput& output);

    void blocksFlowing() override;
    void dumpEnded(const DumpResult& result) override;

private:
    TerminalOutput& m_output;
    SleepInhibitor m_inhibitor{SleepInhibitor::Ways::LogindOnly};
    bool m_said = false;
};
