// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/BlockLink.h"

#include "about/SystemTexts.h"
#include "dump/BlockProtocol.h"
#include "dump/DumpState.h"
#include "platform/BinaryFiles.h"
#include "platform/EventPump.h"
#include "platform/SerialControl.h"

#include <algorithm>
#include <thread>

BlockLink::BlockLink(SerialControl& port, BinaryFiles& files, DumpState& state, EventPump& pump,
                     const DumpTimings& timings)
    : m_port(port), m_files(files), m_state(state), m_pump(pump), m_timings(timings)
{
}

BlockOutcome BlockLink::exchange(bool& connected)
{
    const BlockArrival arrival = awaitBlock(connected);
    if (arrival.kind != BlockArrival::Kind::Block) {
        m_state.setErrorText(noBlockText());
        return BlockOutcome::Failed;
    }
    return answer(arrival.block, connected);
}

QString BlockLink::noBlockText() const
{
    return QStringLiteral("No block arrived from the calculator for %1 seconds. Check the link "
                          "cable, then start again.")
        .arg(m_timings.blockTimeout.count() / 1000.0);
}

BlockOutcome BlockLink::answer(const QByteArray& block, bool& connected)
{
    // Once connected, the clock runs and the status says so until the dump moves on;
    // touching the window at every block would only cost CPU at line rate.
    if (!connected) {
        connected = true;
        m_state.startClock();
        m_state.setStatus(SystemText::connected());
    }

    const QByteArray payload = block.sliced(BlockProtocol::kHeader.size());
    m_port.output(QByteArray(1, BlockProtocol::checksum(payload)));
    const Clock::time_point sent = Clock::now();
    m_pacer.checksumSent(sent);

    if (!awaitReply(sent)) {
        m_state.setErrorText(SystemText::noReply());
        return BlockOutcome::Failed;
    }

    const BlockProtocol::Reply reply = BlockProtocol::classifyReply(m_port.read(1));
    m_replyRead = Clock::now();
    switch (reply) {
    case BlockProtocol::Reply::Rejected:
        return BlockOutcome::Rejected;
    case BlockProtocol::Reply::Invalid:
        m_state.setErrorText(SystemText::wrongReply());
        return BlockOutcome::Failed;
    case BlockProtocol::Reply::Accepted:
        break;
    }
    const bool last =
        m_state.imageSize() <= m_state.position() + BlockProtocol::kImageBytesPerBlock;
    keep(payload, last);
    if (last)
        return BlockOutcome::AcceptedLast;
    m_state.setPosition(m_state.position() + BlockProtocol::kImageBytesPerBlock);
    return BlockOutcome::AcceptedMore;
}

void BlockLink::keep(const QByteArray& payload, bool last)
{
    // A write a block costs a line-rate dump more CPU than everything else it does; a
    // second's payloads at a time cost next to nothing, and a program killed outright
    // loses no more than that second.
    m_files.putHeld(FileRole::Work, payload);
    const Clock::time_point now = Clock::now();
    if (last || now - m_lastKept >= m_timings.payloadsHeldAtMost) {
        m_files.flush(FileRole::Work);
        m_lastKept = now;
    }
}

BlockArrival BlockLink::awaitBlock(bool connected, std::optional<Clock::duration> endingSilence)
{
    const Clock::time_point start = Clock::now();
    // Before the first block there is no limit: nothing wakes the link but a byte or a
    // window event.
    const std::optional<Clock::time_point> deadline =
        connected ? std::optional(start + m_timings.blockTimeout) : std::nullopt;
    const std::optional<Clock::time_point> silenceEnds =
        endingSilence ? std::optional(start + *endingSilence) : std::nullopt;
    BlockProtocol::BlockAssembler block;
    for (;;) {
        pumpIfDue();
        takeWaiting(block);
        const Clock::time_point now = Clock::now();
        if (block.complete()) {
            m_pacer.blockWhole();
            if (m_replyRead)
                m_longestReplyToBlock = std::max(m_longestReplyToBlock, now - *m_replyRead);
            m_replyRead.reset();
            return {BlockArrival::Kind::Block, block.buffer()};
        }
        // Junk is no sign of more: only a header begun keeps the link waiting.
        if (silenceEnds && now >= *silenceEnds && block.buffer().isEmpty())
            return {BlockArrival::Kind::Silence, {}};
        if (deadline && now >= *deadline)
            return {BlockArrival::Kind::TimedOut, {}};
        std::optional<Clock::time_point> limit = deadline;
        if (silenceEnds && block.buffer().isEmpty())
            limit = limit ? std::min(*limit, *silenceEnds) : *silenceEnds;
        const auto wake =
            m_pacer.wakeForRest(now, BlockProtocol::kBlockLength - block.buffer().size());
        if (wake)
            sleepUntil(limit ? std::min(*wake, *limit) : *wake);
        else
            waitOnPort(limit);
    }
}

bool BlockLink::awaitReply(Clock::time_point sent)
{
    const Clock::time_point deadline = sent + m_timings.replyTimeout;
    // On a line that brings a byte at a time, one look serves the reply and most of the
    // next block behind it.
    if (const auto wake = m_pacer.wakeAfterChecksum(Clock::now()))
        sleepUntil(std::min(*wake, deadline));
    for (;;) {
        pumpIfDue();
        if (m_port.inBufferCount() >= 1)
            return true;
        if (Clock::now() >= deadline)
            return false;
        waitOnPort(deadline);
    }
}

void BlockLink::takeWaiting(BlockProtocol::BlockAssembler& block)
{
    // The assembler synchronises after every character. No more is read than the
    // block can still take, so nothing behind it leaves the port.
    for (int waiting = m_port.inBufferCount(); waiting > 0 && !block.complete();
         waiting = m_port.inBufferCount()) {
        block.feed(m_port.read(
            std::min<qsizetype>(waiting, BlockProtocol::kBlockLength - block.buffer().size())));
    }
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
