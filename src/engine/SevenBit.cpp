// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SevenBit.h"

namespace SevenBit {

// Taking 1 from p before dividing keeps r in 1..7, so a block's seventh byte stays in its own
// block: p = 7 gives g 0, r 7, m 7, while p = 8 gives g 1, r 1, m 9.
Step stepFor(std::int64_t p)
{
    Step step;
    step.g = (p - 1) / 7;
    step.r = static_cast<int>(p - 7 * step.g);
    step.m = p + step.g;
    return step;
}

std::int64_t workBytesNeeded(std::int64_t imageSize)
{
    // Without the guard, a size of 0 would yield m = 0 and ask for 1 byte.
    return imageSize < 1 ? 0 : stepFor(imageSize).m + 1;
}

std::optional<unsigned char> imageByte(unsigned char c1, unsigned char c2, int r)
{
    if (c1 < 0x80 || c2 < 0x80)
        return std::nullopt;
    const unsigned d1 = c1 - 0x80u;
    const unsigned d2 = c2 - 0x80u;
    // The mask drops the bits of d1 already used by the previous byte. With r = 1, bytes 0xC1 and
    // 0xC0 give 0x82 + 1 = 0x83.
    return static_cast<unsigned char>(((d1 << r) & 0xFFu) + (d2 >> (7 - r)));
}

std::optional<std::int64_t> unpack(std::string_view work, std::int64_t first, std::int64_t last,
                                   char* out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(work.data());
    Step step = stepFor(first);
    for (std::int64_t p = first; p <= last; ++p) {
        const auto byte = imageByte(bytes[step.m - 1], bytes[step.m], step.r);
        if (!byte)
            return p;
        *out++ = static_cast<char>(*byte);
        if (step.r == 7) {
            step.r = 1;
            step.m += 2; // the next block starts after this block's eighth byte
        } else {
            ++step.r;
            ++step.m;
        }
    }
    return std::nullopt;
}

} // namespace SevenBit
