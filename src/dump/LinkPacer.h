// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <array>
#include <chrono>
#include <optional>

// Learns from the port how the calculator's bytes come, and says how long the link can
// sleep before it looks again. A line that brings a byte at a time is then looked at
// about once a block instead of at every byte; a link that brings the bytes at once
// (a pseudo-terminal, an emulator, a USB adapter's burst) is never slept on.
//
// It learns only from looks whose time is exact, that is looks after waiting on the
// port, which wakes the moment bytes come: how many bytes a wake brings, the time from
// a checksum to the next whole block (the cycle), and the time per byte. Only a link
// whose wakes bring a byte or two is slept on. After a checksum the link then sleeps
// until a quarter of a byte's time after the shortest recent cycle, when the reply and
// the next block are there. Every kCycleCheckEvery blocks it sleeps until half a byte
// before instead and waits on the port for the last byte, which measures the cycle again.
// Inside a block it sleeps until half a byte before the last byte is due at the recent
// pace. A sleep meant to end before the block that ends with the block whole may have
// been too long: everything learnt is forgotten and the link waits on the port until
// it has learnt again.
class LinkPacer final
{
public:
    using Clock = std::chrono::steady_clock;
    enum class Look { AfterWait, AfterSleep };
    // How many blocks may pass without an exact cycle: so often (about once a second
    // at line rate) a sleep ends before the block, to measure it again. Each costs a wake.
    static constexpr int kCycleCheckEvery = 64;

    // A byte is never counted slower than slowestByte (longer gaps are pauses, which
    // say nothing about the next byte); sleeps shorter than shortestSleep are not worth
    // their wake-up.
    LinkPacer(Clock::duration slowestByte, Clock::duration shortestSleep);

    void checksumSent(Clock::time_point at);
    // A look at the port at `at` found newBytes more than the last one.
    void looked(Clock::time_point at, Look how, qsizetype newBytes);
    // The block awaited is whole.
    void blockWhole();

    // When to look for the reply and the next block, or nullopt to wait on the port.
    // The link sleeps until then (or less) when given a time.
    std::optional<Clock::time_point> wakeAfterChecksum(Clock::time_point now);
    // When to look for the rest of a block that misses `missing` bytes, or nullopt to
    // wait on the port. The link sleeps until then (or less) when given a time.
    std::optional<Clock::time_point> wakeForRest(Clock::time_point now, qsizetype missing);

private:
    // The last few values seen, oldest dropped first.
    template <typename T> class Recent final
    {
    public:
        void add(T value);
        void clear() { m_count = m_next = 0; }
        int count() const { return m_count; }
        T smallest() const;
        T median() const;

    private:
        static constexpr int kSize = 8;
        std::array<T, kSize> m_values{};
        int m_count = 0;
        int m_next = 0;
    };

    bool trickles() const;
    void forget();
    std::optional<Clock::time_point> sleepUntil(Clock::time_point now, Clock::time_point wake,
                                                bool beforeBlock);

    Clock::duration m_slowestByte;
    Clock::duration m_shortestSleep;
    Recent<Clock::duration> m_cycles;
    Recent<Clock::duration> m_byteTimes;
    Recent<qsizetype> m_bytesPerWake;
    std::optional<Clock::time_point> m_sent;        // the checksum whose cycle runs
    std::optional<Clock::time_point> m_lastArrival; // exact time bytes last came
    Look m_lastLook = Look::AfterWait;
    bool m_sleepEndsBeforeBlock = false; // the last sleep was meant to end before the block
    int m_blocksSinceCycle = 0;          // whole blocks since the last exact cycle
};
