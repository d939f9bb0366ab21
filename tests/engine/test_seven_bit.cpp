// SPDX-License-Identifier: GPL-3.0-or-later
#include "Check.h"
#include "engine/SevenBit.h"

#include <cstdint>
#include <optional>
#include <string>

using namespace SevenBit;
using namespace std::literals;

namespace {

// Runs steps 1 to size into a buffer of zero bytes, so after an early stop the tail stays zero.
// The result is empty on success and otherwise names the step that stopped; a caller that passes
// no pointer sees a stop through the bytes alone.
std::string unpackAll(const std::string& work, std::int64_t size,
                      std::optional<std::int64_t>* failed = nullptr)
{
    std::string image(std::size_t(size), '\0');
    const auto result = unpack(work, 1, size, image.data());
    if (failed)
        *failed = result;
    return image;
}

// The low seven bits of the eight bytes, joined high bit first, make the seven image bytes. 0x80
// gives 0000000 and 0xC8 gives 1001000, so the first eight bits are 0x01 and the next image byte
// starts with 001000.
const std::string kExampleBlock = "\x80\xC8\xE8\xD6\xBC\xA6\xD7\xCD"s;
const std::string kExampleImage = "\x01\x23\x45\x67\x89\xAB\xCD"s;

} // namespace

TEST(exampleBlock)
{
    CHECK_EQ(unpackAll(kExampleBlock, 7), kExampleImage);
}

// Positions count from 1: g = (p - 1) / 7, r = p - 7g and m = 8g + r. For p = 15 that is g = 2, r
// = 1, m = 17. Seven steps cover eight work bytes, which is why m goes from 7 to 9 between p = 7
// and p = 8.
TEST(steps)
{
    const struct
    {
        const char* name;
        std::int64_t p;
        std::int64_t g;
        int r;
        std::int64_t m;
    } rows[] = {
        {"first", 1, 0, 1, 1},
        {"seventh", 7, 0, 7, 7},
        {"8", 8, 1, 1, 9},
        {"14", 14, 1, 7, 15},
        {"15", 15, 2, 1, 17},
        {"last of 1 MB", 1048576, 149796, 4, 1198372},
        {"last of 2 MB", 2097152, 299593, 1, 2396745},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        const Step step = stepFor(row.p);
        CHECK_EQ(step.g, row.g);
        CHECK_EQ(step.r, row.r);
        CHECK_EQ(step.m, row.m);
    }
}

// A step reads work bytes m and m + 1, so the need is the last step's m plus one: 1198372 + 1 for
// 1 MB.
TEST(bytesNeeded)
{
    CHECK_EQ(workBytesNeeded(1048576), 1198373);
    CHECK_EQ(workBytesNeeded(2097152), 2396746);
    CHECK_EQ(workBytesNeeded(7), 8);
}

TEST(secondBlockReadsFromPositionNine)
{
    std::string work = kExampleBlock + kExampleBlock;
    CHECK_EQ(unpackAll(work, 14), kExampleImage + kExampleImage);
    // Image byte 8 depends on work-file bytes 9 and 10 only.
    work[8] = '\xFF';
    work[9] = '\xFF';
    CHECK_EQ(int(static_cast<unsigned char>(unpackAll(work, 14).at(7))), 0xFF);
    CHECK_EQ(unpackAll(work, 14).substr(0, 7), kExampleImage);
}

TEST(uniformFiles)
{
    const struct
    {
        const char* name;
        char workByte;
        char imageByte;
    } rows[] = {
        {"all 0x80", '\x80', '\x00'},
        {"all 0xFF", '\xFF', '\xFF'},
    };
    const std::int64_t size = 1000;
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        CHECK_EQ(unpackAll(std::string(std::size_t(workBytesNeeded(size)), row.workByte), size),
                 std::string(std::size_t(size), row.imageByte));
    }
}

TEST(unreadTailMayHoldAnything)
{
    // A 4-byte image uses the first five bytes of its block only.
    std::string work = kExampleBlock;
    // None of these three values has bit 7 set, so a step that read one would stop; an empty
    // failed shows that they were left alone.
    work[5] = 0x00;
    work[6] = 0x7F;
    work[7] = 0x12;
    std::optional<std::int64_t> failed;
    CHECK_EQ(unpackAll(work, 4, &failed), kExampleImage.substr(0, 4));
    CHECK(!failed);
}

TEST(byteWithoutBitSevenStopsAtItsFirstStep)
{
    // A byte at 8g+j is first read by step 7g+j-1 (j = 2..8) or 7g+1 (j = 1).
    const struct
    {
        const char* name;
        std::size_t position;
        std::int64_t failingStep;
    } rows[] = {
        {"position 3", 3, 2}, {"position 1", 1, 1}, {"position 2", 2, 1},
        {"position 8", 8, 7}, {"position 9", 9, 8}, {"position 16", 16, 14},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        std::string work = kExampleBlock + kExampleBlock + kExampleBlock;
        work[row.position - 1] = '\x7F';
        std::optional<std::int64_t> failed;
        const std::string image = unpackAll(work, 21, &failed);
        CHECK_EQ(failed, std::optional<std::int64_t>(row.failingStep));
        // The bytes before the failing step are written.
        const std::size_t written = std::size_t(row.failingStep - 1);
        CHECK_EQ(image.substr(0, written), (kExampleImage + kExampleImage).substr(0, written));
    }
}

TEST(partialRangesJoinUp)
{
    std::string work;
    // Bit 7 is set so that no step stops. As 37 is odd, the low seven bits do not repeat within 40
    // bytes, and a read one byte off would show.
    for (int i = 0; i < 40; ++i)
        work += static_cast<char>(0x80 | ((i * 37) & 0x7F));
    const std::string whole = unpackAll(work, 35);
    std::string pieces(35, '\0');
    CHECK(!unpack(work, 1, 10, pieces.data()));
    // The pointer is where step 11 writes, not the start of the image. Step 10 reads work bytes 11
    // and 12 and step 11 reads 12 and 13, so both calls need byte 12.
    CHECK(!unpack(work, 11, 35, pieces.data() + 10));
    CHECK_EQ(pieces, whole);
}
