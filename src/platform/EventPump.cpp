// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EventPump.h"

#include "platform/ProgramEnd.h"

#include <QCoreApplication>

#include <climits>

EventPump::EventPump(const ProgramEnd& programEnd) : m_programEnd(programEnd)
{
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer);
}

void EventPump::pumpOnce()
{
    if (!hasEnded())
        QCoreApplication::processEvents();
    throwIfEnded();
}

void EventPump::waitForEvents(std::optional<std::chrono::steady_clock::time_point> until)
{
    using namespace std::chrono;
    if (until) {
        const steady_clock::time_point now = steady_clock::now();
        if (*until <= now) {
            pumpOnce();
            return;
        }
        // A timer due no later than the limit is kept: waking early costs one look,
        // arming a timer for every wait costs more. Blocks come milliseconds apart, so
        // the limits move on a little at a time while the timer stays put.
        if (!m_limit.isActive() || m_limitDue > *until) {
            const auto left = ceil<milliseconds>(*until - now);
            m_limit.start(static_cast<int>(std::min<milliseconds::rep>(left.count(), INT_MAX)));
            m_limitDue = now + left;
        }
    }
    if (!hasEnded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    throwIfEnded();
}

bool EventPump::hasEnded() const
{
    return m_programEnd.hasEnded();
}

void EventPump::throwIfEnded() const
{
    if (hasEnded())
        throw ProgramEnded{};
}
