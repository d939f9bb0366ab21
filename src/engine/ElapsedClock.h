// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// A dump's clock: started at a time it is given and read at times it is given, so every
// front end shows the same time whatever drives its redrawing.
class ElapsedClock final
{
public:
    using Clock = std::chrono::steady_clock;

    ElapsedClock() = default; // not running
    explicit ElapsedClock(Clock::time_point started) : m_started(started) {}

    bool running() const { return m_started.has_value(); }
    std::optional<Clock::time_point> started() const { return m_started; }

    // Since the start; nothing while it does not run, nor for a time before its start.
    Clock::duration at(Clock::time_point now) const;
    // The same in whole seconds, to the nearest: a once-a-second tick that comes a little
    // early or late still reads its own second, and one that came late or not at all
    // (a busy event loop) takes nothing from the time.
    std::int64_t secondsAt(Clock::time_point now) const;

    bool operator==(const ElapsedClock&) const = default;

private:
    std::optional<Clock::time_point> m_started;
};
