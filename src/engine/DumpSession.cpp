// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DumpSession.h"

#include "engine/DumpTexts.h"

#include <algorithm>

// Runs the dump as a state machine: a wait for a block, a wait for the reply to its checksum, then
// the next block, until success or failure. Bytes enter through received and time through
// timePassed; work for the caller queues up and is fetched with nextAction, while m_progress holds
// what to show. When a ROM size was chosen, m_ending judges from the accepted block count whether
// silence or another block means a smaller or bigger ROM. Each wait starts in awaitBlock or
// blockComplete, which set the time its limits count from.
DumpSession::DumpSession(SizeChoice chosen, const DumpTimings& timings, Clock::time_point now)
    : DumpSession(imageSizeFor(chosen).value_or(0), timings, now)
{
    if (romSizeFor(chosen)) {
        m_ending.emplace(chosen, timings);
        awaitBlock(now);
    }
}

DumpSession::DumpSession(std::int64_t imageBytes, const DumpTimings& timings, Clock::time_point now)
    : m_timings(timings)
{
    m_progress.imageSize = imageBytes;
    m_progress.status = DumpTexts::waitingForCalculator();
    awaitBlock(now);
}

std::int64_t DumpSession::bytesWanted() const
{
    switch (m_phase) {
    case Phase::AwaitingBlock:
        return m_block.missing();
    case Phase::AwaitingReply:
        return 1;
    case Phase::Succeeded:
    case Phase::Failed:
        break;
    }
    return 0;
}

std::int64_t DumpSession::received(std::string_view bytes, Clock::time_point now)
{
    // Never takes more than the current wait needs, so the buffer cannot outgrow one block. If 3
    // of 12 bytes are junk, 9 stay and the next call takes up to 3.
    const std::string_view taken = bytes.substr(
        0, std::size_t(std::min<std::int64_t>(std::int64_t(bytes.size()), bytesWanted())));
    if (taken.empty())
        return 0;
    if (m_phase == Phase::AwaitingReply) {
        replyCame(taken.front(), now);
    } else {
        // The assembler synchronises after every character, so junk makes room again.
        m_block.feed(taken);
        if (m_block.complete())
            blockComplete(now);
    }
    return std::int64_t(taken.size());
}

void DumpSession::timePassed(Clock::time_point now)
{
    const auto limit = deadline();
    if (!limit || now < *limit)
        return;
    if (m_phase == Phase::AwaitingReply) {
        fail(DumpTexts::noReply());
        return;
    }
    // Junk is no sign of more: only a header begun keeps the link waiting.
    if (m_endingSilence && m_block.buffer().empty() && now >= m_waitStarted + *m_endingSilence) {
        // True only when the silence reveals another size than the one assumed; the figures then
        // change before the dump succeeds.
        if (m_ending->silentAfter(m_accepted))
            showRom();
        succeed();
        return;
    }
    // Tested after the ending silence, so a late call that finds both limits passed still ends in
    // success.
    if (m_progress.connected && now >= m_waitStarted + m_timings.blockTimeout)
        fail(DumpTexts::noBlock(double(m_timings.blockTimeout.count()) / 1000.0));
}

std::optional<DumpSession::Clock::time_point> DumpSession::deadline() const
{
    switch (m_phase) {
    case Phase::AwaitingReply:
        return m_waitStarted + m_timings.replyTimeout;
    case Phase::AwaitingBlock: {
        std::optional<Clock::time_point> limit;
        if (m_progress.connected)
            limit = m_waitStarted + m_timings.blockTimeout;
        // A header begun lifts this limit; the block then has the whole block timeout, counted
        // from the start of the wait.
        if (m_endingSilence && m_block.buffer().empty()) {
            const Clock::time_point silenceEnds = m_waitStarted + *m_endingSilence;
            limit = limit ? std::min(*limit, silenceEnds) : silenceEnds;
        }
        return limit;
    }
    case Phase::Succeeded:
    case Phase::Failed:
        break;
    }
    return std::nullopt;
}

bool DumpSession::silenceEnds() const
{
    return m_phase == Phase::AwaitingBlock && m_endingSilence && m_block.buffer().empty();
}

std::optional<DumpAction> DumpSession::nextAction()
{
    // Actions are taken by index and cleared only once all are gone, which keeps their order and
    // the vector's capacity.
    if (m_actionsTaken == m_actions.size()) {
        m_actions.clear();
        m_actionsTaken = 0;
        return std::nullopt;
    }
    return std::move(m_actions[m_actionsTaken++]);
}

void DumpSession::awaitBlock(Clock::time_point now)
{
    m_phase = Phase::AwaitingBlock;
    // This ends the life of any view from payload(), so a payload to be kept must be copied
    // before.
    m_block.clear();
    m_waitStarted = now;
    // Fixed for the whole wait from the blocks accepted so far, so m_accepted must be counted up
    // before this call.
    m_endingSilence =
        m_ending ? m_ending->silenceEnding(m_accepted, m_longestReplyToBlock) : std::nullopt;
}

void DumpSession::blockComplete(Clock::time_point now)
{
    // The first block follows no reply and is not measured; a block sent again after a reject is.
    if (m_replyCame)
        m_longestReplyToBlock = std::max(m_longestReplyToBlock, now - *m_replyCame);
    m_replyCame.reset();
    // A whole block after the last one of the assumed size proves a bigger ROM, so size and
    // position are corrected before it is answered.
    if (m_ending && m_ending->headerAfter(m_accepted))
        showRom();
    // Once connected, the clock runs and the status says so until the dump moves on.
    if (!m_progress.connected) {
        m_progress.connected = true;
        m_progress.status = DumpTexts::connected();
        m_progress.clock = ElapsedClock(now);
    }
    DumpAction send;
    send.kind = DumpAction::Kind::SendChecksum;
    send.byte = BlockProtocol::checksum(payload());
    m_actions.push_back(std::move(send));
    m_phase = Phase::AwaitingReply;
    m_waitStarted = now;
}

std::string_view DumpSession::payload() const
{
    return std::string_view(m_block.buffer()).substr(BlockProtocol::kHeader.size());
}

void DumpSession::replyCame(char reply, Clock::time_point now)
{
    m_replyCame = now;
    switch (BlockProtocol::classifyReply(reply)) {
    case BlockProtocol::Reply::Invalid:
        fail(DumpTexts::wrongReply());
        return;
    case BlockProtocol::Reply::Rejected:
        // Only an accepted block resets this count. At the default limit of 100, the hundredth
        // reject in a row fails the dump.
        if (++m_rejectsInARow >= m_timings.rejectLimit) {
            fail(DumpTexts::rejectedTooOften(m_rejectsInARow));
            // Nothing is lost by trying again, so the program stays for that.
            m_progress.connected = false;
            return;
        }
        awaitBlock(now);
        return;
    case BlockProtocol::Reply::Accepted:
        break;
    }
    m_rejectsInARow = 0;
    // For 20 image bytes the position goes 0, 7, 14, and the third block is the last because 14 +
    // 7 reaches 20.
    const bool last =
        m_progress.imageSize <= m_progress.position + BlockProtocol::kImageBytesPerBlock;
    DumpAction keep;
    keep.kind = DumpAction::Kind::KeepPayload;
    keep.payload = payload();
    keep.block = ++m_accepted;
    keep.lastOfRom = last;
    m_actions.push_back(std::move(keep));
    // The position stays at the last block's start; if a bigger ROM shows, showRom moves it on.
    if (!last) {
        m_progress.position += BlockProtocol::kImageBytesPerBlock;
    } else if (!m_ending || !m_ending->mayGrow()) {
        succeed();
        return;
    }
    // A bigger ROM goes on with its next header, which this wait looks for.
    awaitBlock(now);
}

void DumpSession::showRom()
{
    // Why first, then the figures: the image of the ROM the calculator showed, at the
    // place its dump has reached.
    m_progress.romNote = m_ending->note();
    const std::int64_t imageSize = m_ending->imageSize();
    if (imageSize < m_progress.imageSize)
        // Where a dump of that size leaves the position: at its last block.
        m_progress.position = (blocksOf(m_ending->size()) - 1) * BlockProtocol::kImageBytesPerBlock;
    else
        m_progress.position = m_accepted * BlockProtocol::kImageBytesPerBlock;
    // Set last, because the comparison above needs the old size.
    m_progress.imageSize = imageSize;
}

void DumpSession::succeed()
{
    m_phase = Phase::Succeeded;
}

void DumpSession::fail(std::string text)
{
    // Leaves connected as it is; the reject limit clears it afterwards.
    m_phase = Phase::Failed;
    m_progress.errorText = std::move(text);
}
