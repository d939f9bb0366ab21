// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/LinkPacer.h"

#include "engine/BlockProtocol.h"

#include <algorithm>

namespace {
// A few consistent samples before the pace counts: on a fast link one late wake-up
// (the machine busy elsewhere) must not look like a slow line.
constexpr int kSamplesNeeded = 3;
// What a cycle carries at least: the reply and a block.
constexpr qsizetype kCycleBytes = BlockProtocol::kBlockLength + 1;
// Wakes that bring more than this are few enough a block without any sleeping.
constexpr qsizetype kTrickle = 3;
} // namespace

template <typename T> void LinkPacer::Recent<T>::add(T value)
{
    m_values[m_next] = value;
    m_next = (m_next + 1) % kSize;
    m_count = std::min(m_count + 1, kSize);
}

template <typename T> T LinkPacer::Recent<T>::smallest() const
{
    return *std::min_element(m_values.begin(), m_values.begin() + m_count);
}

template <typename T> T LinkPacer::Recent<T>::median() const
{
    std::array<T, kSize> sorted = m_values;
    std::nth_element(sorted.begin(), sorted.begin() + m_count / 2, sorted.begin() + m_count);
    return sorted[m_count / 2];
}

LinkPacer::LinkPacer(Clock::duration slowestByte, Clock::duration shortestSleep)
    : m_slowestByte(slowestByte), m_shortestSleep(shortestSleep)
{
}

void LinkPacer::checksumSent(Clock::time_point at)
{
    m_sent = at;
    m_lastArrival.reset(); // the gap before the reply is the calculator's, not the line's
}

void LinkPacer::looked(Clock::time_point at, Look how, qsizetype newBytes)
{
    if (how == Look::AfterSleep) {
        m_lastLook = how;
        m_lastArrival.reset(); // the bytes came at some time during the sleep
        return;
    }
    if (newBytes <= 0)
        return; // woken by something else
    m_lastLook = how;
    m_bytesPerWake.add(newBytes);
    if (m_lastArrival)
        m_byteTimes.add(std::min<Clock::duration>((at - *m_lastArrival) / newBytes, m_slowestByte));
    m_lastArrival = at;
}

void LinkPacer::blockWhole()
{
    ++m_blocksSinceCycle;
    if (m_lastLook == Look::AfterSleep) {
        if (m_sleepEndsBeforeBlock)
            forget();
    } else if (m_sent && m_lastArrival) {
        m_cycles.add(*m_lastArrival - *m_sent);
        m_blocksSinceCycle = 0;
    }
    m_sent.reset();
}

std::optional<LinkPacer::Clock::time_point> LinkPacer::wakeAfterChecksum(Clock::time_point now)
{
    if (!m_sent || m_cycles.count() < kSamplesNeeded || !trickles())
        return std::nullopt;
    const Clock::duration cycle = m_cycles.smallest();
    const Clock::duration byte = cycle / kCycleBytes;
    if (m_blocksSinceCycle >= kCycleCheckEvery)
        return sleepUntil(now, *m_sent + cycle - byte / 2, true);
    return sleepUntil(now, *m_sent + cycle + byte / 4, false);
}

std::optional<LinkPacer::Clock::time_point> LinkPacer::wakeForRest(Clock::time_point now,
                                                                   qsizetype missing)
{
    if (missing < 2 || !m_lastArrival || m_byteTimes.count() < kSamplesNeeded || !trickles())
        return std::nullopt;
    const Clock::duration byte = m_byteTimes.median();
    return sleepUntil(now, *m_lastArrival + (missing - 1) * byte + byte / 2, true);
}

std::optional<LinkPacer::Clock::time_point>
LinkPacer::sleepUntil(Clock::time_point now, Clock::time_point wake, bool beforeBlock)
{
    if (wake - now < m_shortestSleep)
        return std::nullopt;
    m_sleepEndsBeforeBlock = beforeBlock;
    return wake;
}

bool LinkPacer::trickles() const
{
    return m_bytesPerWake.count() >= kSamplesNeeded && m_bytesPerWake.median() <= kTrickle;
}

void LinkPacer::forget()
{
    m_blocksSinceCycle = 0;
    m_cycles.clear();
    m_byteTimes.clear();
    m_bytesPerWake.clear();
}
