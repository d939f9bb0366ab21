// SPDX-License-Identifier: GPL-3.0-or-later
#include "Check.h"
#include "engine/BlockProtocol.h"

#include <string>
#include <string_view>

using namespace BlockProtocol;
using namespace std::literals;

// The buffer is cut to start at the first full header. Without one, what stays is the tail that
// could still grow into a header, such as "Be"; in the "all noise" row the x after the two B bytes
// (0x42) rules even that out.
TEST(synchroniseKeepsFromTheHeader)
{
    const struct
    {
        const char* name;
        std::string_view buffer;
        std::string_view kept;
    } rows[] = {
        {"noise before a header", "xyBegT"sv, "BegT"sv},
        {"partial header waits", "zzBe"sv, "Be"sv},
        {"lone B waits", "B"sv, "B"sv},
        {"false start dropped", "BeBegT"sv, "BegT"sv},
        {"wrong case dropped", "begT"sv, ""sv},
        {"header then payload kept", "BegT\x80\x81"sv, "BegT\x80\x81"sv},
        {"header inside payload does not matter", "BegTBegTBegT"sv, "BegTBegTBegT"sv},
        {"empty", ""sv, ""sv},
        {"all noise", "\xff\x00\x42\x42x"sv, ""sv},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        // The row holds a view of a literal, while synchronise edits its argument in place, so it
        // gets a copy.
        std::string buffer(row.buffer);
        synchronise(buffer);
        CHECK_EQ(buffer, std::string(row.kept));
    }
}

TEST(bytesArriveOneAtATime)
{
    // The exchange synchronises after every character it takes.
    const std::string_view stream = "\x01"
                                    "B"
                                    "Be"
                                    "BegT"
                                    "\x80\x81\x82\x83\x84\x85\x86\x87"sv;
    // The stream is written in pieces because B is a hex digit: "\x01B" would be one escape. The
    // noise byte goes, "BB" shrinks to "B", "BeB" to "B" again, and 4 header plus 8 payload bytes
    // then complete the block. The size check ends the loop even if it stays incomplete.
    BlockAssembler block;
    for (std::size_t i = 0; !block.complete() && i < stream.size(); ++i)
        block.feed(stream.substr(i, 1));
    CHECK_EQ(block.buffer(), "BegT\x80\x81\x82\x83\x84\x85\x86\x87"s);
}

// Eight times 0xFF is 2040, and 2040 - 7 * 256 = 248 = 0xF8. The example block adds up to 1548,
// which leaves 12.
TEST(checksumIsTheSumModulo256)
{
    const struct
    {
        const char* name;
        std::string payload;
        int expected;
    } rows[] = {
        {"eight 0xFF", std::string(8, '\xff'), 0xF8},
        {"eight 0x80", std::string(8, '\x80'), 0x00},
        {"example block", "\x80\xC8\xE8\xD6\xBC\xA6\xD7\xCD"s,
         (0x80 + 0xC8 + 0xE8 + 0xD6 + 0xBC + 0xA6 + 0xD7 + 0xCD) % 256},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        // Where char is signed, 0xF8 would turn into -8 without the cast through unsigned char.
        CHECK_EQ(int(static_cast<unsigned char>(checksum(row.payload))), row.expected);
    }
}

TEST(replies)
{
    const struct
    {
        const char* name;
        char reply;
        Reply kind;
    } rows[] = {
        {"O", 'O', Reply::Accepted},
        {"N", 'N', Reply::Rejected},
        {"lower-case o", 'o', Reply::Invalid},
        {"NUL", '\0', Reply::Invalid},
    };
    for (const auto& row : rows) {
        const Check::Row named(row.name);
        CHECK(classifyReply(row.reply) == row.kind);
    }
}

// A block carries seven image bytes and a started block counts in full: 1048576 = 149796 * 7 + 4,
// so the last four bytes take one block more.
TEST(blocksForImages)
{
    CHECK_EQ(blocksFor(1048576), 149797);
    CHECK_EQ(blocksFor(2097152), 299594);
    CHECK_EQ(blocksFor(14), 2);
    CHECK_EQ(blocksFor(15), 3);
}
