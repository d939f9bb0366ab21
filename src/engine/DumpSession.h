// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/BlockProtocol.h"
#include "engine/DumpTimings.h"
#include "engine/ElapsedClock.h"
#include "engine/RomEnding.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a dump shows while blocks come in.
struct DumpProgress
{
    std::int64_t position = 0;  // image bytes the accepted blocks hold, up to the last block
    std::int64_t imageSize = 0; // of the ROM the calculator sends, as far as known
    std::string status;
    std::string romNote;   // why the image is not the size chosen; empty while it is
    std::string errorText; // why the dump failed; empty until it does
    // From the first block on the calculator is there, the clock runs and a failure ends
    // the program; a dump that gave up on rejects lets the user try again instead.
    bool connected = false;
    ElapsedClock clock; // from the time the first block came

    bool operator==(const DumpProgress&) const = default;
};

// What the program around a dump does for it, in the order given.
struct DumpAction
{
    enum class Kind {
        SendChecksum, // a whole block came: write `byte` to the calculator
        KeepPayload,  // the calculator accepted block `block` (from 1): keep `payload`
    };
    Kind kind = Kind::SendChecksum;
    char byte = 0;
    std::string payload;
    std::int64_t block = 0;
    bool lastOfRom = false; // the ROM ends with it unless a bigger one shows
};

// A dump from the first header to the last block, without any I/O: it is given the
// bytes that came and the time, and answers with what to do and what to show. It reads
// no clock and never waits; deadline() says when it must be asked again without bytes.
class DumpSession final
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Phase { AwaitingBlock, AwaitingReply, Succeeded, Failed };

    DumpSession(SizeChoice chosen, const DumpTimings& timings, Clock::time_point now);
    // A transfer of exactly imageBytes, without a ROM size to tell by its ending: a part
    // of a ROM, as a link's own checks send it.
    DumpSession(std::int64_t imageBytes, const DumpTimings& timings, Clock::time_point now);

    Phase phase() const { return m_phase; }
    bool ended() const { return m_phase == Phase::Succeeded || m_phase == Phase::Failed; }
    const DumpProgress& progress() const { return m_progress; }
    std::int64_t acceptedBlocks() const { return m_accepted; }
    // The ROM the accepted blocks make, as far as the calculator has shown it.
    SizeChoice romSize() const { return m_ending ? m_ending->size() : SizeChoice::None; }

    // How many bytes it takes now: the rest of a block or the reply; none once ended.
    // Bytes beyond it stay where they are, they belong to what follows.
    std::int64_t bytesWanted() const;
    // Bytes that came at `now`; it takes at most bytesWanted() and returns how many, so
    // a caller feeds what is left again once it has acted.
    std::int64_t received(std::string_view bytes, Clock::time_point now);
    // Time passed: a wait may have run out.
    void timePassed(Clock::time_point now);
    // When time ends the current wait; nothing while it may last for ever (the first
    // block, which comes when the user starts the calculator's side).
    std::optional<Clock::time_point> deadline() const;
    // Whether silence from now on ends the dump as the calculator's end rather than as a
    // failure: a line that went away (the far end closed) is then no loss.
    bool silenceEnds() const;

    // The next thing to do, oldest first; nothing when all was done.
    std::optional<DumpAction> nextAction();

    // The longest the calculator took from a reply to its next whole block so far.
    Clock::duration longestReplyToBlock() const { return m_longestReplyToBlock; }

private:
    void blockComplete(Clock::time_point now);
    void replyCame(char reply, Clock::time_point now);
    // Of the block answered, which the assembler holds until the next wait begins.
    std::string_view payload() const;
    void awaitBlock(Clock::time_point now);
    void showRom();
    void succeed();
    void fail(std::string text);

    DumpTimings m_timings;
    std::optional<RomEnding> m_ending;
    DumpProgress m_progress;
    Phase m_phase = Phase::AwaitingBlock;
    BlockProtocol::BlockAssembler m_block;
    std::vector<DumpAction> m_actions; // kept, not freed: a block costs no allocation
    std::size_t m_actionsTaken = 0;
    std::int64_t m_accepted = 0;
    int m_rejectsInARow = 0;
    Clock::time_point m_waitStarted;
    std::optional<Clock::duration> m_endingSilence; // of this wait for a block
    std::optional<Clock::time_point> m_replyCame;   // the reply the next block follows
    Clock::duration m_longestReplyToBlock{};
};
