// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzCheck.h"
#include "engine/BlockProtocol.h"
#include "engine/SevenBit.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

// The seven-bit unpacker on arbitrary work-file bytes, checked against an independent
// bit-level reading: drop bit 7 of every byte, join the 7-bit groups most significant
// bit first, and cut the bits into bytes.

namespace {

constexpr std::int64_t kOneMegabyte = 1048576;
constexpr std::int64_t kTwoMegabytes = 2097152;

// Image byte p is bits 8(p-1) to 8p-1 of the joined groups, so its first and last bit
// lie in these work-file bytes (from 0).
std::int64_t firstByteOf(std::int64_t p)
{
    return 8 * (p - 1) / 7;
}

std::int64_t lastByteOf(std::int64_t p)
{
    return (8 * p - 1) / 7;
}

bool joinedBit(const std::vector<unsigned char>& work, std::int64_t bit)
{
    return (work[bit / 7] >> (6 - bit % 7)) & 1;
}

unsigned char bitLevelByte(const std::vector<unsigned char>& work, std::int64_t p)
{
    unsigned value = 0;
    for (std::int64_t bit = 8 * (p - 1); bit < 8 * p; ++bit)
        value = value << 1 | joinedBit(work, bit);
    return static_cast<unsigned char>(value);
}

// The first position from..to that reads a byte below 0x80, or 0 when there is none.
std::int64_t firstFailure(const std::vector<unsigned char>& work, std::int64_t from,
                          std::int64_t to)
{
    for (std::int64_t p = from; p <= to; ++p) {
        if (work[firstByteOf(p)] < 0x80 || work[lastByteOf(p)] < 0x80)
            return p;
    }
    return 0;
}

// A real-sized work file is allocated once, exactly as long as its image needs, and is
// zero apart from the bytes a run fills and clears again: setting up megabytes at
// every run would slow the fuzzer down a hundredfold.
std::vector<unsigned char>& realWorkFile(std::int64_t imageSize)
{
    static std::vector<unsigned char> one(SevenBit::workBytesNeeded(kOneMegabyte));
    static std::vector<unsigned char> two(SevenBit::workBytesNeeded(kTwoMegabytes));
    return imageSize == kOneMegabyte ? one : two;
}

void checkWorkBytesNeeded(std::int64_t size)
{
    const std::int64_t needed = SevenBit::workBytesNeeded(size);
    FUZZ_CHECK(needed == SevenBit::stepFor(size).m + 1);
    FUZZ_CHECK(needed == lastByteOf(size) + 1);
    FUZZ_CHECK(SevenBit::stepFor(size).m == firstByteOf(size) + 1);
    FUZZ_CHECK(lastByteOf(size) == firstByteOf(size) + 1);
    FUZZ_CHECK(SevenBit::workBytesNeeded(size - 1) < needed);
    FUZZ_CHECK(needed <= 8 * BlockProtocol::blocksFor(size));
}

} // namespace

// The data from byte 4 on is the work file. Byte 0 below 0xF0: bytes 1 and 2 give an
// image size of 1 to 4096, unpacked whole in calls of byte 3 image bytes (0: one call).
// Byte 0 from 0xF0: a real size, 2 MB when odd, else 1 MB, of which only the last
// byte 3 + 1 positions are unpacked, the data repeated over the bytes they read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool realSize = data[0] >= 0xF0;
    const std::int64_t imageSize = realSize ? (data[0] & 1 ? kTwoMegabytes : kOneMegabyte)
                                            : 1 + (data[1] | data[2] << 8) % 4096;
    const std::int64_t from = realSize ? imageSize - data[3] : 1;
    const std::int64_t perCall = realSize || data[3] == 0 ? imageSize : data[3];
    const uint8_t* given = data + 4;
    const auto givenSize = static_cast<std::int64_t>(size - 4);

    checkWorkBytesNeeded(imageSize);
    const std::int64_t needed = SevenBit::workBytesNeeded(imageSize);
    if (givenSize == 0 || (!realSize && givenSize < needed))
        return 0;

    // Exactly the bytes the image needs, so a read past them is caught by ASan.
    std::vector<unsigned char> smallWork;
    std::vector<unsigned char>& work = realSize ? realWorkFile(imageSize) : smallWork;
    const std::int64_t firstRead = firstByteOf(from);
    if (!realSize)
        work.assign(given, given + needed);
    for (std::int64_t i = firstRead; realSize && i < needed; ++i)
        work[i] = given[(i - firstRead) % givenSize];
    const std::string_view workView(reinterpret_cast<const char*>(work.data()),
                                    std::size_t(needed));

    std::int64_t failure = 0;
    for (std::int64_t first = from; first <= imageSize && failure == 0; first += perCall) {
        const std::int64_t last = std::min(imageSize, first + perCall - 1);
        std::vector<char> out(static_cast<size_t>(last - first + 1));
        const auto failed = SevenBit::unpack(workView, first, last, out.data());
        if (failed) {
            FUZZ_CHECK(*failed >= first && *failed <= last);
            failure = *failed;
        }
        const std::int64_t written = failed ? *failed - first : last - first + 1;
        for (std::int64_t i = 0; i < written; ++i)
            FUZZ_CHECK(static_cast<unsigned char>(out[i]) == bitLevelByte(work, first + i));
    }
    FUZZ_CHECK(failure == firstFailure(work, from, imageSize));
    if (realSize)
        std::fill(work.begin() + firstRead, work.end(), 0);
    return 0;
}
