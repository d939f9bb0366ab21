// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The calculator sends 7 data bits per byte under a set bit 7. Image byte p comes
// from work-file bytes m and m+1 (positions from 1): block g+1 holds image bytes
// 7g+1..7g+7, and r is the byte's place within its block.
namespace SevenBit {

struct Step
{
    std::int64_t g = 0; // block index, from 0
    int r = 1;          // 1..7
    std::int64_t m = 1; // work-file position of the first byte read
};

Step stepFor(std::int64_t p);

// The work-file bytes an image of imageSize bytes reads: up to position m+1 of its
// last step.
std::int64_t workBytesNeeded(std::int64_t imageSize);

// One image byte from two work-file bytes, or nothing when either lacks bit 7.
std::optional<unsigned char> imageByte(unsigned char c1, unsigned char c2, int r);

// Unpacks image bytes first..last (positions from 1) into out, which holds
// last-first+1 bytes; work holds the work file from position 1 and at least
// workBytesNeeded(last) bytes. Returns the first position whose bytes lack bit 7,
// after writing the bytes before it, or nothing when all were unpacked.
std::optional<std::int64_t> unpack(std::string_view work, std::int64_t first, std::int64_t last,
                                   char* out);

} // namespace SevenBit
