#pragma once

#include "LinkSettings.h"

#include <QByteArray>

#include <chrono>
#include <optional>

class BinaryFiles;
class EventPump;
class ProgressParts;
class SerialControl;

enum class BlockOutcome { AcceptedMore, AcceptedLast, Rejected, Failed };

// One block exchange with the calculator: wait for a block, answer its checksum,
// act on the reply. Accepted payloads are appended to the work file (file 1).
class BlockLink final
{
public:
    BlockLink(SerialControl& port, BinaryFiles& files, ProgressParts& progress, EventPump& pump,
              const LinkSettings& settings);

    // Sets connected at every header. A failure's text goes to the progress state's
    // error text; platform failures propagate as PlatformFailure.
    BlockOutcome exchange(bool& connected);

private:
    using SteadyClock = std::chrono::steady_clock;

    std::optional<QByteArray> awaitBlock(bool connected);
    bool awaitReply(SteadyClock::time_point sent);
    void pump();
    void waitFor(qsizetype missing, std::chrono::milliseconds limit);
    void sleepUntil(SteadyClock::time_point wake);

    SerialControl& m_port;
    BinaryFiles& m_files;
    ProgressParts& m_progress;
    EventPump& m_pump;
    LinkSettings m_settings;
    SteadyClock::time_point m_lastPump{};
    // When a wait on the port last ended because bytes came in.
    std::optional<SteadyClock::time_point> m_arrival;
    // Bytes come at the pace of the line rather than all at once.
    bool m_lineRate = false;
};
