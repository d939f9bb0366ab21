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

// One block exchange with the calculator: wait for a block, answer its checksum,
// act on the reply. Accepted payloads are appended to the work file (file 1): the
// first and the last at once, the others within payloadsHeldAtMost; what waits is
// written when the file is closed.
class BlockLink final
{
public:
    BlockLink(SerialControl& port, BinaryFiles& files, DumpState& state, EventPump& pump,
              const DumpTimings& timings);

    // Sets connected at every header. A failure's text goes to the dump state's error
    // text; platform failures propagate as PlatformFailure.
    BlockOutcome exchange(bool& connected);

private:
    using Clock = LinkPacer::Clock;

    std::optional<QByteArray> awaitBlock(bool connected);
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
    Clock::time_point m_lastPump{};  // when window events were last handled
    Clock::time_point m_lastBytes{}; // when a look last found bytes
    Clock::time_point m_lastKept{};  // when payloads last reached the work file
};
