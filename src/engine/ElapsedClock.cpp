// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ElapsedClock.h"

// Measures time since a stored start, zero if unset or later than now; 1.6 seconds reads as 2.
ElapsedClock::Clock::duration ElapsedClock::at(Clock::time_point now) const
{
    if (!m_started || now <= *m_started)
        return {};
    return now - *m_started;
}

std::int64_t ElapsedClock::secondsAt(Clock::time_point now) const
{
    return std::chrono::round<std::chrono::seconds>(at(now)).count();
}
