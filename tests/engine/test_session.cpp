// SPDX-License-Identifier: GPL-3.0-or-later
#include "Check.h"
#include "engine/BlockProtocol.h"
#include "engine/DumpSession.h"
#include "engine/RomEnding.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = DumpSession::Clock;
using Phase = DumpSession::Phase;

const Clock::time_point kStart{};

// Block n's payload (from 1): seven data bits under bit 7, different in every block.
std::string payloadOf(std::int64_t n)
{
    std::string payload;
    for (int i = 0; i < BlockProtocol::kPayloadLength; ++i)
        payload += char(0x80 | ((n * 11 + i * 3) & 0x7f));
    return payload;
}

std::string blockOf(std::int64_t n)
{
    return std::string(BlockProtocol::kHeader) + payloadOf(n);
}

// A dump fed as a calculator would feed it, in pieces the test chooses, with the time
// moving as the test says.
struct Dump
{
    DumpSession session;
    Clock::time_point now = kStart;
    std::vector<char> checksums;
    std::vector<std::string> kept;
    std::int64_t lastOfRom = 0;

    explicit Dump(SizeChoice size, DumpTimings timings = {}) : session(size, timings, kStart) {}
    explicit Dump(std::int64_t imageBytes, DumpTimings timings = {})
        : session(imageBytes, timings, kStart)
    {
    }

    // Feeds the bytes in pieces of `piece` (0: all at once), taking what is left over
    // again as the session asks for more, as a port would hold it.
    void feed(std::string_view bytes, std::size_t piece = 0)
    {
        while (!bytes.empty() && !session.ended()) {
            const std::size_t size = piece == 0 ? bytes.size() : std::min(piece, bytes.size());
            const auto taken = session.received(bytes.substr(0, size), now);
            CHECK(taken <= std::int64_t(size));
            bytes.remove_prefix(std::size_t(taken));
            act();
            if (taken == 0)
                break;
        }
    }

    void after(Clock::duration wait)
    {
        now += wait;
        session.timePassed(now);
        act();
    }

    void act()
    {
        while (const auto action = session.nextAction()) {
            if (action->kind == DumpAction::Kind::SendChecksum) {
                checksums.push_back(action->byte);
                continue;
            }
            CHECK_EQ(action->block, std::int64_t(kept.size()) + 1);
            kept.push_back(action->payload);
            if (action->lastOfRom)
                lastOfRom = action->block;
        }
    }

    // Blocks first..last, each answered as accepted, a few milliseconds apart.
    void sendAccepted(std::int64_t first, std::int64_t last)
    {
        for (std::int64_t n = first; n <= last && !session.ended(); ++n) {
            now += 10ms;
            feed(blockOf(n));
            now += 2ms;
            feed("O");
        }
    }
};

std::string allPayloads(std::int64_t blocks)
{
    std::string payloads;
    for (std::int64_t n = 1; n <= blocks; ++n)
        payloads += payloadOf(n);
    return payloads;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& part : parts)
        all += part;
    return all;
}

const std::int64_t kBlocksV1 = blocksOf(SizeChoice::RomV1);
const std::int64_t kBlocksV2 = blocksOf(SizeChoice::RomV2);

} // namespace

TEST(blocksAssembleWhateverWayTheBytesCome)
{
    // Three blocks of a 20-byte transfer, the second corrupted once on the way and resent.
    struct Case
    {
        const char* name;
        std::string junk; // before each header
        std::size_t piece;
    };
    const Case cases[] = {
        {"joined", "", 0},
        {"a byte at a time", "", 1},
        {"split at odd points", "", 5},
        {"junk and false starts before headers",
         "\x01zB\x80"
         "BeBeg",
         0},
        {"junk, a byte at a time", "BegBe\xff", 1},
        {"junk in pieces of seven", "xxBxBe", 7},
    };
    for (const Case& c : cases) {
        const Check::Row row(c.name);
        Dump dump(std::int64_t(20));
        CHECK_EQ(dump.session.deadline().has_value(), false); // the first block may take its time
        for (std::int64_t n = 1; n <= 3; ++n) {
            std::string block = blockOf(n);
            if (n == 2) {
                std::string corrupted = block;
                corrupted[7] = char(corrupted[7] ^ 1);
                dump.feed(c.junk + corrupted + "N", c.piece);
            }
            dump.feed(c.junk + block + "O", c.piece);
        }
        CHECK_EQ(dump.session.phase(), Phase::Succeeded);
        CHECK_EQ(joined(dump.kept), allPayloads(3));
        CHECK_EQ(dump.checksums.size(), std::size_t(4));
        CHECK(dump.checksums[1] != dump.checksums[2]);
        CHECK_EQ(dump.checksums[2], BlockProtocol::checksum(payloadOf(2)));
        CHECK_EQ(dump.lastOfRom, std::int64_t(3));
        // The last block leaves the position at 7 x (blocks - 1).
        CHECK_EQ(dump.session.progress().position, std::int64_t(14));
        CHECK_EQ(dump.session.progress().status, std::string("Connected..."));
        CHECK(dump.session.progress().connected);
    }
}

TEST(nothingBeyondTheBlockOrTheReplyIsTaken)
{
    Dump dump(std::int64_t(20));
    CHECK_EQ(dump.session.bytesWanted(), std::int64_t(12));
    const std::string twoBlocks = "zz" + blockOf(1) + "O" + blockOf(2);
    // Junk makes room again; the reply and the next block wait at the port.
    CHECK_EQ(dump.session.received(twoBlocks, dump.now), std::int64_t(12));
    CHECK_EQ(dump.session.bytesWanted(), std::int64_t(2));
    CHECK_EQ(dump.session.received(std::string_view(twoBlocks).substr(12), dump.now),
             std::int64_t(2));
    CHECK_EQ(dump.session.phase(), Phase::AwaitingReply);
    CHECK_EQ(dump.session.bytesWanted(), std::int64_t(1));
    CHECK_EQ(dump.session.received(std::string_view(twoBlocks).substr(14), dump.now),
             std::int64_t(1));
    CHECK_EQ(dump.session.bytesWanted(), std::int64_t(12));
}

TEST(aRejectKeepsNothingAndTheSameBlockComesAgain)
{
    Dump dump(std::int64_t(20));
    dump.feed(blockOf(1) + "N");
    CHECK(dump.kept.empty());
    CHECK_EQ(dump.session.progress().position, std::int64_t(0));
    CHECK(dump.session.progress().connected);
    dump.feed(blockOf(1) + "O");
    CHECK_EQ(dump.kept.size(), std::size_t(1));
    CHECK_EQ(dump.session.progress().position, std::int64_t(7));
}

TEST(rejectsInARowGiveUpAtTheLimit)
{
    for (const int limit : {1, 3, 100}) {
        const Check::Row row("limit " + std::to_string(limit));
        DumpTimings timings;
        timings.rejectLimit = limit;
        Dump dump(SizeChoice::RomV1, timings);
        dump.feed(blockOf(1) + "O");
        // An accepted block starts the count again.
        for (int i = 1; i < limit; ++i)
            dump.feed(blockOf(2) + "N");
        dump.feed(blockOf(2) + "O");
        for (int i = 1; i < limit; ++i)
            dump.feed(blockOf(3) + "N");
        CHECK_EQ(dump.session.phase(), Phase::AwaitingBlock);
        dump.feed(blockOf(3) + "N");
        CHECK_EQ(dump.session.phase(), Phase::Failed);
        CHECK_EQ(dump.session.progress().errorText,
                 "The calculator rejected the same block " + std::to_string(limit) +
                     " times in a row. Check the link cable, then start again.");
        // Nothing is lost: the user may try again without the program ending.
        CHECK(!dump.session.progress().connected);
        CHECK_EQ(dump.kept.size(), std::size_t(2));
    }
}

TEST(failuresOfTheLink)
{
    struct Case
    {
        const char* name;
        std::string afterFirstBlock; // what the calculator sends after block 1 and its reply
        Clock::duration silence;     // then nothing for this long
        Phase phase;
        std::string text;
    };
    const Case cases[] = {
        {"lower-case o", blockOf(2) + "o", 0s, Phase::Failed, "Error receiving Datas 2"},
        {"a NUL for a reply", blockOf(2) + std::string(1, '\0'), 0s, Phase::Failed,
         "Error receiving Datas 2"},
        {"no reply for 5 s", blockOf(2), 5s, Phase::Failed, "Error receiving Datas 1"},
        {"a reply just in time", blockOf(2), 5s - 1ns, Phase::AwaitingReply, ""},
        {"no further block for 30 s", "", 30s, Phase::Failed,
         "No block arrived from the calculator for 30 seconds. Check the link cable, then "
         "start again."},
        {"half a block, then nothing", blockOf(2).substr(0, 6), 30s, Phase::Failed,
         "No block arrived from the calculator for 30 seconds. Check the link cable, then "
         "start again."},
        {"a block just in time", "", 30s - 1ns, Phase::AwaitingBlock, ""},
    };
    for (const Case& c : cases) {
        const Check::Row row(c.name);
        Dump dump(SizeChoice::RomV1);
        dump.feed(blockOf(1) + "O");
        dump.feed(c.afterFirstBlock);
        dump.after(c.silence);
        CHECK_EQ(dump.session.phase(), c.phase);
        CHECK_EQ(dump.session.progress().errorText, c.text);
        CHECK_EQ(joined(dump.kept), payloadOf(1)); // block 1 only
        CHECK_EQ(dump.session.progress().position, std::int64_t(7));
    }
}

TEST(theFirstBlockIsWaitedForWithoutALimit)
{
    Dump dump(SizeChoice::RomV2);
    dump.after(std::chrono::hours(24 * 30));
    CHECK_EQ(dump.session.phase(), Phase::AwaitingBlock);
    CHECK_EQ(dump.session.progress().status, std::string("Please run kelvane on your TI92"));
    CHECK(!dump.session.progress().connected);
    CHECK(!dump.session.progress().clock.running());
    dump.feed("junk" + blockOf(1));
    CHECK_EQ(dump.session.progress().status, std::string("Connected..."));
    CHECK_EQ(dump.session.deadline(), std::optional(dump.now + 5s));
    // The clock counts the dump from the calculator's first block, not the wait before it.
    CHECK_EQ(dump.session.progress().clock.started(), std::optional(dump.now));
    const Clock::time_point firstBlock = dump.now;
    dump.now += 2ms;
    dump.feed("O");
    dump.sendAccepted(2, 3);
    CHECK_EQ(dump.session.progress().clock.started(), std::optional(firstBlock));
}

TEST(theCalculatorsEndingDecidesTheSize)
{
    struct Case
    {
        const char* name;
        SizeChoice chosen;
        std::int64_t calculatorBlocks;
        std::string afterLast; // what follows the calculator's last block, then silence
        std::int64_t imageSize;
        std::string note;
    };
    const std::string bigger = "The calculator sends more than 1 MB: its ROM is 2 MB (ROM v2.x), "
                               "so the image is 2 MB, not the 1 MB chosen.";
    const std::string smaller = "The calculator stopped after 1 MB: its ROM is 1 MB (ROM v1.x), "
                                "so the image is 1 MB, not the 2 MB chosen.";
    const Case cases[] = {
        {"1 MB chosen, 1 MB sent", SizeChoice::RomV1, kBlocksV1, "", 1048576, ""},
        {"1 MB chosen, 1 MB sent, junk after", SizeChoice::RomV1, kBlocksV1, "x\xff\x01", 1048576,
         ""},
        {"1 MB chosen, 2 MB sent", SizeChoice::RomV1, kBlocksV2, "", 2097152, bigger},
        {"2 MB chosen, 2 MB sent", SizeChoice::RomV2, kBlocksV2, "", 2097152, ""},
        {"2 MB chosen, 1 MB sent", SizeChoice::RomV2, kBlocksV1, "", 1048576, smaller},
    };
    for (const Case& c : cases) {
        const Check::Row row(c.name);
        Dump dump(c.chosen);
        std::int64_t largestSeen = 0;
        for (std::int64_t n = 1; n <= c.calculatorBlocks && !dump.session.ended(); ++n) {
            dump.now += 10ms;
            dump.feed(blockOf(n));
            // The bar never shows more than the whole.
            largestSeen = std::max(largestSeen, dump.session.progress().position);
            CHECK(dump.session.progress().position <= dump.session.progress().imageSize);
            dump.now += 2ms;
            dump.feed("O");
        }
        dump.feed(c.afterLast);
        CHECK(!dump.session.ended() || c.calculatorBlocks == kBlocksV2);
        dump.after(3s);
        CHECK_EQ(dump.session.phase(), Phase::Succeeded);
        CHECK_EQ(dump.session.acceptedBlocks(), c.calculatorBlocks);
        CHECK_EQ(dump.session.progress().imageSize, c.imageSize);
        CHECK_EQ(dump.session.progress().romNote, c.note);
        CHECK_EQ(dump.session.progress().position,
                 (BlockProtocol::blocksFor(c.imageSize) - 1) * BlockProtocol::kImageBytesPerBlock);
        CHECK_EQ(dump.session.romSize(), *sizeChoiceForBytes(c.imageSize));
        CHECK_EQ(dump.kept.size(), std::size_t(c.calculatorBlocks));
        CHECK_EQ(dump.kept.back(), payloadOf(c.calculatorBlocks));
    }
}

TEST(theEndLookIsShortAndOnlyAHeaderExtendsIt)
{
    // After the last block of 1 MB the look lasts 4 x the slowest reply-to-block gap, at
    // least 50 ms: here the gaps are 10 ms, so 50 ms.
    Dump quiet(SizeChoice::RomV1);
    quiet.sendAccepted(1, kBlocksV1);
    const Clock::time_point lastReply = quiet.now;
    CHECK_EQ(quiet.session.deadline(), std::optional(lastReply + 50ms));
    quiet.after(50ms - 1ns);
    CHECK_EQ(quiet.session.phase(), Phase::AwaitingBlock);
    quiet.after(1ns);
    CHECK_EQ(quiet.session.phase(), Phase::Succeeded);

    // A slower calculator: a 40 ms gap once makes the look 160 ms.
    Dump slow(SizeChoice::RomV1);
    slow.sendAccepted(1, 10);
    slow.now += 40ms;
    slow.feed(blockOf(11) + "O");
    slow.sendAccepted(12, kBlocksV1);
    CHECK_EQ(slow.session.deadline(), std::optional(slow.now + 160ms));

    // A header begun within the look waits for the rest of its block.
    Dump more(SizeChoice::RomV1);
    more.sendAccepted(1, kBlocksV1);
    more.now += 20ms;
    more.feed("zBe");
    more.after(1s);
    CHECK_EQ(more.session.phase(), Phase::AwaitingBlock);
    more.feed("gT" + payloadOf(kBlocksV1 + 1) + "O");
    CHECK_EQ(more.session.progress().imageSize, std::int64_t(2097152));
    CHECK_EQ(more.session.progress().position, (kBlocksV1 + 1) * 7);
}

TEST(silenceElsewhereIsNoEnding)
{
    // 2 MB chosen: silence one block past a 1 MB ROM is a lost link, not a smaller ROM.
    Dump dump(SizeChoice::RomV2);
    dump.sendAccepted(1, kBlocksV1 + 1);
    dump.after(3s);
    CHECK_EQ(dump.session.phase(), Phase::AwaitingBlock);
    dump.after(27s);
    CHECK_EQ(dump.session.phase(), Phase::Failed);
    CHECK_EQ(dump.session.progress().imageSize, std::int64_t(2097152));
    CHECK(dump.session.progress().romNote.empty());
}

TEST(silenceEndsOnlyWhereTheCalculatorMayHaveEnded)
{
    // Where a line that goes quiet (or away) is the calculator's end, and where a loss.
    Dump oneMb(SizeChoice::RomV1);
    CHECK(!oneMb.session.silenceEnds()); // before the first block
    oneMb.sendAccepted(1, 5);
    CHECK(!oneMb.session.silenceEnds());
    oneMb.feed(blockOf(6));
    CHECK(!oneMb.session.silenceEnds()); // awaiting the reply
    oneMb.feed("O");
    oneMb.sendAccepted(7, kBlocksV1);
    CHECK(oneMb.session.silenceEnds()); // the end look after the last block of 1 MB
    oneMb.feed("Be");
    CHECK(!oneMb.session.silenceEnds()); // a header begun: a bigger ROM may follow

    Dump twoMb(SizeChoice::RomV2);
    twoMb.sendAccepted(1, kBlocksV1);
    CHECK(twoMb.session.silenceEnds()); // exactly a 1 MB ROM: its end would be silence
    twoMb.sendAccepted(kBlocksV1 + 1, kBlocksV1 + 1);
    CHECK(!twoMb.session.silenceEnds());
    twoMb.after(30s);
    CHECK_EQ(twoMb.session.phase(), Phase::Failed);
    CHECK(!twoMb.session.silenceEnds());
}
