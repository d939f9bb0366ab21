// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/BlockLink.h"

#include "about/EngineText.h"
#include "dump/DumpState.h"
#include "platform/BinaryFiles.h"
#include "platform/EventPump.h"
#include "platform/SerialControl.h"

#include <QByteArray>

#include <algorithm>
#include <thread>

BlockLink::BlockLink(SerialControl& port, BinaryFiles& files, DumpState& state, EventPump& pump,
                     const DumpTimings& timings)
    : m_port(port), m_files(files), m_state(state), m_pump(pump), m_timings(timings)
{
}

void BlockLink::run(DumpSession& session, const Accepted& accepted)
{
    drive(session, accepted, false);
}

BlockOutcome BlockLink::exchange(DumpSession& session, const Accepted& accepted)
{
    const std::int64_t acceptedBefore = session.acceptedBlocks();
    if (!session.ended())
        drive(session, accepted, true);
    if (session.phase() == DumpSession::Phase::Failed)
        return BlockOutcome::Failed;
    if (session.acceptedBlocks() > acceptedBefore)
        return session.acceptedBlocks() == m_lastOfRom ? BlockOutcome::AcceptedLast
                                                       : BlockOutcome::AcceptedMore;
    return session.ended() ? BlockOutcome::Ended : BlockOutcome::Rejected;
}

void BlockLink::drive(DumpSession& session, const Accepted& accepted, bool untilReply)
{
    if (!m_shown)
        m_shown = session.progress();
    for (;;) {
        pumpIfDue();
        const bool replied = takeWaiting(session, accepted, untilReply);
        if (session.ended() || (untilReply && replied))
            return;
        session.timePassed(Clock::now());
        show(session.progress());
        if (session.ended())
            return;
        wait(session);
    }
}

bool BlockLink::takeWaiting(DumpSession& session, const Accepted& accepted, bool stopAfterReply)
{
    // No more is read than the session can still take, so nothing behind it leaves the
    // port; after a checksum the next look is the reply's.
    bool replied = false;
    for (int waiting = m_port.inBufferCount(); waiting > 0 && !m_checksumSent;
         waiting = m_port.inBufferCount()) {
        const std::int64_t wanted = session.bytesWanted();
        if (wanted == 0)
            break;
        const bool reply = session.phase() == DumpSession::Phase::AwaitingReply;
        const QByteArray bytes = m_port.read(std::min<std::int64_t>(waiting, wanted));
        session.received(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                         Clock::now());
        act(session, accepted);
        show(session.progress());
        replied = replied || reply;
        if (reply && stopAfterReply)
            break;
    }
    return replied;
}

void BlockLink::act(DumpSession& session, const Accepted& accepted)
{
    while (const auto action = session.nextAction()) {
        switch (action->kind) {
        case DumpAction::Kind::SendChecksum: {
            m_pacer.blockWhole();
            m_port.output(QByteArray(1, action->byte));
            m_pacer.checksumSent(Clock::now());
            m_checksumSent = true;
            break;
        }
        case DumpAction::Kind::KeepPayload:
            keep(action->payload, action->lastOfRom);
            if (action->lastOfRom)
                m_lastOfRom = action->block;
            if (accepted)
                accepted(action->block, action->payload);
            break;
        }
    }
}

void BlockLink::show(const DumpProgress& progress)
{
    DumpProgress& shown = *m_shown;
    if (progress == shown)
        return;
    if (progress.romNote != shown.romNote) {
        shown.romNote = progress.romNote;
        m_state.setRomNote(fromEngine(progress.romNote));
    }
    // The bar never shows more than the whole: a smaller image's position is set before
    // its size, a bigger one's after.
    const bool shrinks = progress.imageSize < shown.imageSize;
    if (shrinks && progress.position != shown.position)
        m_state.setPosition(static_cast<float>(progress.position));
    if (progress.imageSize != shown.imageSize)
        m_state.setImageSize(static_cast<float>(progress.imageSize));
    if (!shrinks && progress.position != shown.position)
        m_state.setPosition(static_cast<float>(progress.position));
    // Touching the window at every block would only cost CPU at line rate, so the status
    // changes only when the dump moves on.
    if (progress.connected && !shown.connected)
        m_state.startClock(progress.clock.started().value_or(Clock::now()));
    if (progress.status != shown.status) {
        shown.status = progress.status;
        m_state.setStatus(fromEngine(progress.status));
    }
    if (progress.errorText != shown.errorText) {
        shown.errorText = progress.errorText;
        if (!progress.errorText.empty())
            m_state.setErrorText(fromEngine(progress.errorText));
    }
    shown.position = progress.position;
    shown.imageSize = progress.imageSize;
    shown.connected = progress.connected;
    shown.clock = progress.clock;
}

void BlockLink::keep(std::string_view payload, bool last)
{
    // A write a block costs a line-rate dump more CPU than everything else it does; a
    // second's payloads at a time cost next to nothing, and a program killed outright
    // loses no more than that second.
    m_files.putHeld(FileRole::Work, QByteArrayView(payload.data(), qsizetype(payload.size())));
    const Clock::time_point now = Clock::now();
    if (last || now - m_lastKept >= m_timings.payloadsHeldAtMost) {
        m_files.flush(FileRole::Work);
        m_lastKept = now;
    }
}

void BlockLink::wait(DumpSession& session)
{
    const Clock::time_point now = Clock::now();
    const std::optional<Clock::time_point> limit = session.deadline();
    std::optional<Clock::time_point> wake;
    if (m_checksumSent) {
        // On a line that brings a byte at a time, one look serves the reply and most of
        // the next block behind it.
        m_checksumSent = false;
        wake = m_pacer.wakeAfterChecksum(now);
        if (!wake)
            return;
    } else if (session.phase() == DumpSession::Phase::AwaitingBlock) {
        wake = m_pacer.wakeForRest(now, session.bytesWanted());
    }
    if (wake)
        sleepUntil(limit ? std::min(*wake, *limit) : *wake);
    else
        waitOnPort(limit);
}

void BlockLink::pumpIfDue()
{
    // Bytes there at every look, or sleeps through them, would otherwise keep the
    // windows waiting.
    if (Clock::now() - m_lastPump < m_timings.pumpGap)
        return;
    const int before = m_port.inBufferCount();
    m_pump.pumpOnce();
    m_lastPump = Clock::now();
    noteLook(LinkPacer::Look::AfterWait, before);
}

void BlockLink::waitOnPort(std::optional<Clock::time_point> limit)
{
    const int before = m_port.inBufferCount();
    const Clock::time_point now = Clock::now();
    if (now - m_lastBytes < m_timings.pumpGap) {
        // While bytes flow the port alone is waited on, which costs less than a pass of
        // the event loop; the windows get theirs at the next look after the pump is due.
        // A wait ends by bytes, not by the pump falling due, unless none come for as
        // long as the link may sleep.
        const Clock::time_point until =
            std::max(m_lastPump + m_timings.pumpGap, now + m_timings.longestSleep);
        m_port.waitForInput(std::chrono::ceil<std::chrono::milliseconds>(
            (limit ? std::min(*limit, until) : until) - now));
    } else {
        // Quiet for a while: the payloads held go to the work file, and the event loop
        // sleeps until a byte or a window event comes.
        m_files.flush(FileRole::Work);
        m_pump.waitForEvents(limit);
        m_lastPump = Clock::now();
    }
    noteLook(LinkPacer::Look::AfterWait, before);
}

void BlockLink::sleepUntil(Clock::time_point wake)
{
    const int before = m_port.inBufferCount();
    std::this_thread::sleep_until(std::min(wake, Clock::now() + m_timings.longestSleep));
    // What came meanwhile, straight from the port: a pass of the event loop costs more,
    // and the windows get theirs at the next look that is due one.
    m_port.waitForInput(std::chrono::milliseconds(0));
    noteLook(LinkPacer::Look::AfterSleep, before);
}

void BlockLink::noteLook(LinkPacer::Look how, int bytesBefore)
{
    const Clock::time_point now = Clock::now();
    const int newBytes = m_port.inBufferCount() - bytesBefore;
    if (newBytes > 0)
        m_lastBytes = now;
    m_pacer.looked(now, how, newBytes);
}
