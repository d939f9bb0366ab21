// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/BlockProtocol.h"
#include "dump/DumpTimings.h"
#include "dump/LinkPacer.h"

#include <QByteArray>

#include <chrono>
#include <optional>

class BinaryFiles;
class EventPump;
class DumpState;
class SerialControl;

enum class BlockOutcome { AcceptedMore, AcceptedLast, Rejected, Failed };

// What the wait for a block brought: a whole block, silence where the dump said silence
// ends it (no header begun), or nothing within the block time-out.
struct BlockArrival
{
    enum class Kind { Block, Silence, TimedOut };
    Kind kind = Kind::TimedOut;
    QByteArray block; // header and payload, for Kind::Block
};

// One block exchange with the calculator: wait for a block, answer its checksum,
// act on the reply. Accepted payloads are appended to the work file (file 1): the
// first and the last at once, the others within payloadsHeldAtMost; what waits is
// written when the file is closed.
class BlockLink final
{
public:
    BlockLink(SerialControl& port, BinaryFiles& files, DumpState& state, EventPump& pump,
              const DumpTimings& timings);

    using Clock = LinkPacer::Clock;

    // Waits for a whole block: without a limit before the first one (not yet connected),
    // then up to the block time-out. Silence for endingSilence (no header begun by then)
    // ends the wait as the calculator's end.
    BlockArrival awaitBlock(bool connected,
                            std::optional<Clock::duration> endingSilence = std::nullopt);
    // Answers a block with its checksum and acts on the reply. Sets connected. A failure's
    // text goes to the dump state's error text; platform failures propagate as
    // PlatformFailure.
    BlockOutcome answer(const QByteArray& block, bool& connected);
    // A block awaited and answered.
    BlockOutcome exchange(bool& connected);

    // The longest the calculator took from a reply to its next whole block so far.
    Clock::duration longestReplyToBlock() const { return m_longestReplyToBlock; }
    // The failure text of a wait that timed out.
    QString noBlockText() const;

private:
    void takeWaiting(BlockProtocol::BlockAssembler& block);
    bool awaitReply(Clock::time_point sent);
    void pumpIfDue();
    void waitOnPort(std::optional<Clock::time_point> limit);
    void sleepUntil(Clock::time_point wake);
    void noteLook(LinkPacer::Look how, int bytesBefore);
    void keep(const QByteArray& payload, bool last);

    SerialControl& m_port;
    BinaryFiles& m_files;
    DumpState& m_state;
    EventPump& m_pump;
    DumpTimings m_timings;
    LinkPacer m_pacer{m_timings.byteTime, m_timings.shortestSleep};
    Clock::time_point m_lastPump{};               // when window events were last handled
    Clock::time_point m_lastBytes{};              // when a look last found bytes
    Clock::time_point m_lastKept{};               // when payloads last reached the work file
    std::optional<Clock::time_point> m_replyRead; // the reply the next block follows
    Clock::duration m_longestReplyToBlock{};
};
