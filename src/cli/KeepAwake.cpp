// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/KeepAwake.h"

#include "cli/TerminalOutput.h"

// Asks for the machine to stay awake when blocks start to flow, lets go when the dump ends, and
// passes on just the first report of trouble.
KeepAwake::KeepAwake(TerminalOutput& output) : m_output(output)
{
    // No context object is needed: the inhibitor is a member, so the connection goes with the
    // object the lambda captures.
    QObject::connect(&m_inhibitor, &SleepInhibitor::unavailable, [this](const QString& why) {
        if (m_said)
            return;
        m_said = true;
        m_output.line(QStringLiteral("Could not keep the machine awake (%1); if it suspends, "
                                     "the dump stops.")
                          .arg(why));
    });
}

void KeepAwake::blocksFlowing()
{
    m_inhibitor.hold(QStringLiteral("Copying the TI-92 ROM"));
}

void KeepAwake::dumpEnded(const DumpResult&)
{
    m_inhibitor.release();
}
