#pragma once

#include "dump/BlockProtocol.h"
#include "dump/LinkPacer.h"
#include "dump/LinkSettings.h"

#include <QByteArray>

#include <chrono>
#include <optional>

class BinaryFiles;
class EventPump;
class ProgressState;
class SerialControl;

enum class BlockOutcome { AcceptedMore, AcceptedLast, Rejected, Failed };

// One block exchange with the calculator: wait for a block, answer its checksum,
// act on the reply. Accepted payloads are appended to the work file (file 1): the
// first and the last at once, the others within payloadsHeldAtMost; what waits is
// written when the file is closed.
class BlockLink final
{
public:
    BlockLink(SerialControl& port, BinaryFiles& files, ProgressState& progress, EventPump& pump,
              const LinkSettings& settings);

    // Sets connected at every header. A failure's text goes to the progress state's
    // error text; platform failures propagate as PlatformFailure.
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
    ProgressState& m_progress;
    EventPump& m_pump;
    LinkSettings m_settings;
    LinkPacer m_pacer{m_settings.byteTime, m_settings.shortestSleep};
    Clock::time_point m_lastPump{};  // when window events were last handled
    Clock::time_point m_lastBytes{}; // when a look last found bytes
    Clock::time_point m_lastKept{};  // when payloads last reached the work file
};
