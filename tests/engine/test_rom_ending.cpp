// SPDX-License-Identifier: GPL-3.0-or-later
#include "Check.h"
#include "engine/RomEnding.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

using namespace std::chrono_literals;

namespace {

using Duration = RomEnding::Duration;
constexpr std::int64_t kV1Blocks = 149797;
constexpr std::int64_t kV2Blocks = 299594;

} // namespace

// Silence ends a dump only after exactly the blocks of a ROM: briefly after the last
// block of the size chosen, when a bigger ROM could follow, and for longer after the
// blocks of a smaller one.
TEST(silenceEnding)
{
    const struct
    {
        const char* name;
        SizeChoice chosen;
        std::int64_t accepted;
        Duration longestReplyToBlock;
        std::optional<Duration> silence;
    } rows[] = {
        {"1 MB, its last block, an instant line", SizeChoice::RomV1, kV1Blocks, 40us, 50ms},
        {"1 MB, its last block, a 16 ms adapter", SizeChoice::RomV1, kV1Blocks, 30ms, 120ms},
        {"1 MB, its last block, a line that once stalled", SizeChoice::RomV1, kV1Blocks, 2s, 3s},
        {"1 MB, one block short", SizeChoice::RomV1, kV1Blocks - 1, 0s, std::nullopt},
        {"1 MB, early on", SizeChoice::RomV1, 5, 0s, std::nullopt},
        {"2 MB, the blocks of 1 MB", SizeChoice::RomV2, kV1Blocks, 40us, 3s},
        {"2 MB, one past 1 MB", SizeChoice::RomV2, kV1Blocks + 1, 40us, std::nullopt},
        {"2 MB, its last block: nothing is bigger", SizeChoice::RomV2, kV2Blocks, 40us,
         std::nullopt},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        const RomEnding ending(row.chosen, DumpTimings{});
        CHECK_EQ(ending.silenceEnding(row.accepted, row.longestReplyToBlock), row.silence);
    }
}

TEST(aHeaderAfterTheLastBlockShowsABiggerRom)
{
    RomEnding ending(SizeChoice::RomV1, DumpTimings{});
    CHECK(!ending.headerAfter(kV1Blocks - 1));
    CHECK(ending.size() == SizeChoice::RomV1);
    CHECK(ending.note().empty());
    CHECK(ending.headerAfter(kV1Blocks));
    CHECK(ending.size() == SizeChoice::RomV2);
    CHECK_EQ(ending.imageSize(), 2097152);
    CHECK(!ending.mayGrow());
    CHECK_EQ(ending.note(), std::string("The calculator sends more than 1 MB: its ROM is 2 MB "
                                        "(ROM v2.x), so the image is 2 MB, not the 1 MB chosen."));
    // A resend of that block, or the last block of the bigger ROM, grows nothing more.
    CHECK(!ending.headerAfter(kV1Blocks));
    CHECK(!ending.headerAfter(kV2Blocks));
    CHECK(ending.size() == SizeChoice::RomV2);
}

TEST(silenceAfterASmallerRomEndsThere)
{
    RomEnding ending(SizeChoice::RomV2, DumpTimings{});
    ending.silentAfter(kV1Blocks);
    CHECK(ending.size() == SizeChoice::RomV1);
    CHECK_EQ(ending.imageSize(), 1048576);
    CHECK_EQ(ending.note(), std::string("The calculator stopped after 1 MB: its ROM is 1 MB "
                                        "(ROM v1.x), so the image is 1 MB, not the 2 MB chosen."));
}

// The blocks in a work file decide its image as the calculator's ending does; only a
// work file that holds more than one ROM and less than the next is refused.
TEST(romInWorkFileSizes)
{
    const struct
    {
        const char* name;
        std::int64_t bytes;
        SizeChoice given;
        SizeChoice size; // None: refused
        bool noted;
    } rows[] = {
        {"1 MB, given 1", 8 * kV1Blocks, SizeChoice::RomV1, SizeChoice::RomV1, false},
        {"1 MB without the bytes never read", 8 * kV1Blocks - 3, SizeChoice::RomV1,
         SizeChoice::RomV1, false},
        {"1 MB, given 2", 8 * kV1Blocks, SizeChoice::RomV2, SizeChoice::RomV1, true},
        {"2 MB, given 1", 8 * kV2Blocks, SizeChoice::RomV1, SizeChoice::RomV2, true},
        {"2 MB, given 2", 8 * kV2Blocks, SizeChoice::RomV2, SizeChoice::RomV2, false},
        {"2 MB and a torn block after it, given 2", 8 * kV2Blocks + 5, SizeChoice::RomV2,
         SizeChoice::RomV2, false},
        // Too short for what was given: the unpacking says how short.
        {"100 blocks, given 1", 800, SizeChoice::RomV1, SizeChoice::RomV1, false},
        {"1 MB and more, given 2", 8 * (kV1Blocks + 1), SizeChoice::RomV2, SizeChoice::RomV2,
         false},
        {"1 MB and more, given 1", 8 * (kV1Blocks + 1), SizeChoice::RomV1, SizeChoice::None, false},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        const auto held = romInWorkFile(row.bytes, row.given);
        if (row.size == SizeChoice::None) {
            CHECK(std::holds_alternative<std::string>(held));
            if (const auto* refusal = std::get_if<std::string>(&held)) {
                const Check::Row said(*refusal);
                CHECK(refusal->find("interrupted dump of a bigger ROM") != std::string::npos);
            }
            continue;
        }
        CHECK(std::holds_alternative<WorkFileRom>(held));
        if (const auto* rom = std::get_if<WorkFileRom>(&held)) {
            CHECK(rom->size == row.size);
            CHECK_EQ(!rom->note.empty(), row.noted);
        }
    }
}
