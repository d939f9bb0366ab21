// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzCheck.h"
#include "engine/BlockProtocol.h"
#include "engine/DumpSession.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// A whole dump session fed an arbitrary byte stream in arbitrary pieces with the time
// moving in arbitrary steps: what it asks for, takes, sends and keeps must always agree
// with what the stream held.
//
// Layout: byte 0 is the transfer's image size in bytes (1..256); then records of one
// control byte and the piece it announces. The control's low four bits are the piece
// length (0: no bytes, only time); its high four bits the time step, in powers of four
// milliseconds from 0 up to about three days.

namespace {

using Clock = DumpSession::Clock;

struct Observed
{
    std::string lastBlock; // the last whole block the session answered
    std::int64_t kept = 0;
    bool awaitingReply = false; // a checksum went out and no reply was taken since
};

void takeActions(DumpSession& session, Observed& seen)
{
    while (const auto action = session.nextAction()) {
        switch (action->kind) {
        case DumpAction::Kind::SendChecksum:
            FUZZ_CHECK(!seen.awaitingReply);
            FUZZ_CHECK(action->byte == BlockProtocol::checksum(seen.lastBlock.substr(4)));
            seen.awaitingReply = true;
            break;
        case DumpAction::Kind::KeepPayload:
            FUZZ_CHECK(action->block == ++seen.kept);
            FUZZ_CHECK(action->payload == seen.lastBlock.substr(4));
            break;
        }
    }
    FUZZ_CHECK(session.acceptedBlocks() == seen.kept);
}

void checkProgress(const DumpSession& session, std::int64_t imageSize)
{
    const DumpProgress& progress = session.progress();
    FUZZ_CHECK(progress.imageSize == imageSize);
    FUZZ_CHECK(progress.position >= 0 && progress.position < imageSize);
    FUZZ_CHECK(progress.position % BlockProtocol::kImageBytesPerBlock == 0);
    FUZZ_CHECK((session.phase() == DumpSession::Phase::Failed) == !progress.errorText.empty());
    if (session.ended())
        FUZZ_CHECK(session.bytesWanted() == 0 && !session.deadline());
    else
        FUZZ_CHECK(session.bytesWanted() >= 1 &&
                   session.bytesWanted() <= BlockProtocol::kBlockLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::int64_t imageSize = std::int64_t(data[0]) + 1;
    Clock::time_point now{};
    DumpSession session(imageSize, DumpTimings{}, now);
    Observed seen;
    std::string block; // what the session's assembler should hold, rebuilt here
    std::size_t at = 1;
    while (at < size && !session.ended()) {
        const unsigned control = data[at++];
        const std::size_t length = std::min<std::size_t>(control & 0x0f, size - at);
        std::string_view piece(reinterpret_cast<const char*>(data) + at, length);
        at += length;
        if (const unsigned step = control >> 4; step > 0)
            now += std::chrono::milliseconds(1LL << (2 * (step - 1)));
        while (!piece.empty() && !session.ended()) {
            const bool reply = session.phase() == DumpSession::Phase::AwaitingReply;
            const std::int64_t wanted = session.bytesWanted();
            const std::int64_t taken = session.received(piece, now);
            FUZZ_CHECK(taken >= 1 && taken <= wanted);
            seen.awaitingReply = seen.awaitingReply && !reply;
            if (!reply) {
                // Only whole-header prefixes survive; the block ends at the last byte taken.
                for (const char c : piece.substr(0, std::size_t(taken))) {
                    block += c;
                    if (block.size() <= BlockProtocol::kHeader.size()) {
                        while (!block.empty() &&
                               BlockProtocol::kHeader.substr(0, block.size()) != block)
                            block.erase(0, 1);
                    }
                }
                if (std::int64_t(block.size()) == BlockProtocol::kBlockLength) {
                    seen.lastBlock = block;
                    block.clear();
                }
            }
            piece.remove_prefix(std::size_t(taken));
            takeActions(session, seen);
            checkProgress(session, imageSize);
        }
        const auto deadline = session.deadline();
        session.timePassed(now);
        if (deadline && now < *deadline)
            FUZZ_CHECK(session.deadline() == deadline);
        takeActions(session, seen);
        checkProgress(session, imageSize);
    }
    if (session.phase() == DumpSession::Phase::Succeeded)
        FUZZ_CHECK(seen.kept == BlockProtocol::blocksFor(imageSize));
    return 0;
}
