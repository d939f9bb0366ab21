// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <chrono>
#include <optional>

class ProgramEnd;

// Thrown out of a running handler once the program has ended, so it unwinds
// without touching anything else.
struct ProgramEnded final
{
};

// A wait loop's window work: what the dump does between two looks at the port.
//
// Re-entrancy: the handlers these calls run (a click, the clock's tick, a closed
// window, a signal) may end the program, and the end closes every file and releases
// the port under the feet of whatever waits here. Both calls therefore throw
// ProgramEnded once the program has ended, and the waiting code unwinds without
// touching a file or the port again.
class EventPump final
{
public:
    explicit EventPump(const ProgramEnd& programEnd);

    // Pending events are handled once.
    void pumpOnce();
    // Pending events are handled; when there are none, sleeps until one comes (a byte on
    // an open port, a window event, a signal) or the time limit passes (none: no limit).
    // Nothing else wakes it, so waiting costs no CPU; it may return early now and then,
    // so callers look at what they wait for and wait again.
    void waitForEvents(std::optional<std::chrono::steady_clock::time_point> until);

    bool hasEnded() const;

private:
    void throwIfEnded() const;

    const ProgramEnd& m_programEnd;
    QTimer m_limit; // wakes a wait at its time limit, or before it
    std::chrono::steady_clock::time_point m_limitDue{};
};
