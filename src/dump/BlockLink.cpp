#include "BlockLink.h"

#include "BinaryFiles.h"
#include "BlockProtocol.h"
#include "ProgramEnd.h"
#include "ProgressParts.h"
#include "SerialControl.h"

#include <chrono>

namespace {
constexpr int kWorkFile = 1;
using SteadyClock = std::chrono::steady_clock;
} // namespace

BlockLink::BlockLink(SerialControl& port, BinaryFiles& files, ProgressParts& progress,
                     EventPump& pump, const LinkSettings& settings)
    : m_port(port), m_files(files), m_progress(progress), m_pump(pump), m_settings(settings)
{
}

BlockOutcome BlockLink::exchange(bool& connected)
{
    const std::optional<QByteArray> block = awaitBlock(connected);
    if (!block) {
        m_progress.setErrorText(
            QStringLiteral("No block arrived from the calculator for %1 seconds. Check the link "
                           "cable, then start again.")
                .arg(m_settings.blockTimeout.count() / 1000.0));
        return BlockOutcome::Failed;
    }
    connected = true;
    m_progress.enableClock();
    m_progress.setStatus(QStringLiteral("Connected..."));

    const QByteArray payload = block->sliced(BlockProtocol::kHeader.size());
    m_port.output(QByteArray(1, BlockProtocol::checksum(payload)));

    m_port.setInputLen(1);
    if (!awaitReply()) {
        m_progress.setErrorText(QStringLiteral("Error receiving Datas 1"));
        return BlockOutcome::Failed;
    }

    switch (BlockProtocol::classifyReply(m_port.input())) {
    case BlockProtocol::Reply::Rejected:
        return BlockOutcome::Rejected;
    case BlockProtocol::Reply::Invalid:
        m_progress.setErrorText(QStringLiteral("Error receiving Datas 2"));
        return BlockOutcome::Failed;
    case BlockProtocol::Reply::Accepted:
        break;
    }
    m_files.put(kWorkFile, std::nullopt, payload);
    if (m_progress.imageSize() > m_progress.position() + BlockProtocol::kImageBytesPerBlock) {
        m_progress.setPosition(m_progress.position() + BlockProtocol::kImageBytesPerBlock);
        return BlockOutcome::AcceptedMore;
    }
    return BlockOutcome::AcceptedLast;
}

std::optional<QByteArray> BlockLink::awaitBlock(bool connected)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + m_settings.blockTimeout;
    BlockProtocol::BlockAssembler block;
    while (!block.complete()) {
        if (connected && SteadyClock::now() >= deadline)
            return std::nullopt;
        poll();
        // Everything already waiting is taken, a character at a time.
        while (!block.complete() && m_port.inBufferCount() > 0)
            block.feed(m_port.input());
    }
    return block.buffer();
}

bool BlockLink::awaitReply()
{
    const SteadyClock::time_point deadline = SteadyClock::now() + m_settings.replyTimeout;
    for (;;) {
        m_pump.pumpOnce();
        if (m_port.inBufferCount() >= 1)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return false;
        m_port.waitForInput(std::min(left, m_settings.pollSleep));
    }
}

void BlockLink::poll()
{
    m_pump.pumpOnce();
    if (m_port.inBufferCount() == 0)
        m_port.waitForInput(m_settings.pollSleep);
}
