#include "BlockLink.h"

#include "BinaryFiles.h"
#include "BlockProtocol.h"
#include "ProgramEnd.h"
#include "ProgressParts.h"
#include "SerialControl.h"

#include <algorithm>
#include <thread>

namespace {
constexpr int kWorkFile = 1;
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
    const SteadyClock::time_point sent = SteadyClock::now();

    m_port.setInputLen(1);
    if (!awaitReply(sent)) {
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
    for (;;) {
        pump();
        // Everything already waiting is taken, a character at a time.
        while (!block.complete() && m_port.inBufferCount() > 0)
            block.feed(m_port.input());
        if (block.complete())
            return block.buffer();
        if (connected && SteadyClock::now() >= deadline)
            return std::nullopt;
        if (!block.buffer().isEmpty())
            m_lineRate = true; // part of a block came without the rest
        waitFor(BlockProtocol::kBlockLength - block.buffer().size(), m_settings.pollSleep);
    }
}

bool BlockLink::awaitReply(SteadyClock::time_point sent)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + m_settings.replyTimeout;
    // At line rate the checksum going out, the reply and the block behind it are 14
    // bytes on the line: one sleep through them rather than a wake for the reply alone.
    if (m_lineRate)
        sleepUntil(std::min<SteadyClock::time_point>(
            deadline, sent + (BlockProtocol::kBlockLength + 2) * m_settings.byteTime));
    for (;;) {
        pump();
        if (m_port.inBufferCount() >= 1)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return false;
        waitFor(1, std::min(left, m_settings.pollSleep));
    }
}

void BlockLink::pump()
{
    if (SteadyClock::now() - m_lastPump < m_settings.pumpGap)
        return;
    m_pump.pumpOnce();
    m_lastPump = SteadyClock::now();
}

void BlockLink::waitFor(qsizetype missing, std::chrono::milliseconds limit)
{
    // At line rate the rest of a block comes in one sleep rather than a wake per byte;
    // the last byte alone is waited for on the port, which wakes the moment it is there.
    if (missing >= 2 && m_arrival) {
        const SteadyClock::time_point due = *m_arrival + missing * m_settings.byteTime;
        m_arrival.reset();
        if (due > SteadyClock::now()) {
            sleepUntil(due);
            return;
        }
    }
    if (m_port.waitForInput(limit))
        m_arrival = SteadyClock::now();
    else
        m_arrival.reset();
}

void BlockLink::sleepUntil(SteadyClock::time_point wake)
{
    std::this_thread::sleep_until(wake);
    m_lastPump = {}; // what came meanwhile is read by the next pump
    m_arrival.reset();
}
