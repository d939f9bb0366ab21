// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/LinkPacer.h"
#include "engine/DumpSession.h"
#include "engine/DumpTimings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class BinaryFiles;
class EventPump;
class DumpState;
class SerialControl;

enum class BlockOutcome { AcceptedMore, AcceptedLast, Rejected, Failed, Ended };

// What a dump session needs from the world while blocks come in: the port read and
// written, the time, the windows kept alive, accepted payloads put in the work file and
// the session's progress shown in the dump state. Accepted payloads are appended to the
// work file: the first and the last at once, the others within payloadsHeldAtMost; what
// waits is written when the file is closed. Platform failures propagate as
// PlatformFailure.
class BlockLink final
{
public:
    BlockLink(SerialControl& port, BinaryFiles& files, DumpState& state, EventPump& pump,
              const DumpTimings& timings);

    using Clock = LinkPacer::Clock;
    using Accepted = std::function<void(std::int64_t block, std::string_view payload)>;

    // Runs the session to its end; each accepted payload is also handed to `accepted`.
    void run(DumpSession& session, const Accepted& accepted = {});
    // Runs the session until it acted on the calculator's next reply, or ended: Ended
    // when it succeeded without a reply (the calculator's silence ended the ROM).
    BlockOutcome exchange(DumpSession& session, const Accepted& accepted = {});

private:
    // Runs until the session ended or, when asked, a reply was acted on.
    void drive(DumpSession& session, const Accepted& accepted, bool untilReply);
    // Feeds the session what waits at the port; true when a reply was acted on.
    bool takeWaiting(DumpSession& session, const Accepted& accepted, bool stopAfterReply);
    void act(DumpSession& session, const Accepted& accepted);
    void show(const DumpProgress& progress);
    void keep(std::string_view payload, bool last);
    void wait(DumpSession& session);
    void pumpIfDue();
    void waitOnPort(std::optional<Clock::time_point> limit);
    void sleepUntil(Clock::time_point wake);
    void noteLook(LinkPacer::Look how, int bytesBefore);

    SerialControl& m_port;
    BinaryFiles& m_files;
    DumpState& m_state;
    EventPump& m_pump;
    DumpTimings m_timings;
    LinkPacer m_pacer{m_timings.byteTime, m_timings.shortestSleep};
    std::optional<DumpProgress> m_shown; // what the dump state shows of the session
    bool m_checksumSent = false;         // the next look waits for the reply
    std::int64_t m_lastOfRom = 0;        // the block the ROM ended with, unless it grew
    Clock::time_point m_lastPump{};      // when window events were last handled
    Clock::time_point m_lastBytes{};     // when a look last found bytes
    Clock::time_point m_lastKept{};      // when payloads last reached the work file
};
