// SPDX-License-Identifier: GPL-3.0-or-later
#include "Check.h"
#include "engine/ElapsedClock.h"

#include <chrono>
#include <cstdint>

using namespace std::chrono_literals;

TEST(theClockReadsTheTimesItIsGiven)
{
    // An hour past the clock's epoch, so the rows can also ask for times before the start.
    const ElapsedClock::Clock::time_point start = ElapsedClock::Clock::time_point{} + 1h;
    const ElapsedClock clock(start);
    // Seconds are rounded to the nearest, not cut off: 950 ms reads 1 and 2960 ms reads 3, but 499
    // ms reads 0. A time before the start reads 0, not a negative number.
    const struct
    {
        const char* name;
        ElapsedClock::Clock::duration since;
        std::int64_t seconds;
    } rows[] = {
        {"at the start", 0ms, 0},
        {"a tick 5 % early", 950ms, 1},
        {"a tick late", 1030ms, 1},
        {"the third tick early", 2960ms, 3},
        // Ticks the event loop missed are not lost: the clock reads the time, not ticks.
        {"after a stalled event loop", 7020ms, 7},
        {"just under half a second", 499ms, 0},
        {"ten hours", 36000s, 36000},
        {"a time before its start", -3s, 0},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        CHECK_EQ(clock.secondsAt(start + row.since), row.seconds);
    }
    // at() has the same lower limit of zero but keeps the fraction that secondsAt() rounds away.
    CHECK(clock.at(start - 1s) == ElapsedClock::Clock::duration::zero());
    CHECK(clock.at(start + 1500ms) == ElapsedClock::Clock::duration(1500ms));

    const ElapsedClock stopped;
    CHECK(!stopped.running());
    CHECK_EQ(stopped.secondsAt(start + 10s), std::int64_t(0));
}
