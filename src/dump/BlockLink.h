#pragma once

#include "LinkSettings.h"

#include <QByteArray>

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
    std::optional<QByteArray> awaitBlock(bool connected);
    bool awaitReply();
    void poll();

    SerialControl& m_port;
    BinaryFiles& m_files;
    ProgressParts& m_progress;
    EventPump& m_pump;
    LinkSettings m_settings;
};
