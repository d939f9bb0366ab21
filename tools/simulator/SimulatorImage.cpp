// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/CalculatorSimulator.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// splitmix64: fixed output on every platform, unlike the std distributions.
class Mixer final
{
public:
    explicit Mixer(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // The state advances by a fixed step and the mixing works on a copy, so the sequence
        // depends on the seed alone.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state = 0;
};

} // namespace

int blockCount(qint64 imageSize)
{
    // Rounds up to whole blocks: 7 bytes make 1 block, 8 make 2.
    return imageSize <= 0 ? 0 : static_cast<int>((imageSize + 6) / 7);
}

QByteArray packImage(const QByteArray& image)
{
    const int blocks = blockCount(image.size());
    QByteArray payloads(qsizetype(blocks) * 8, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(image.constData());
    auto* out = reinterpret_cast<unsigned char*>(payloads.data());
    const qsizetype size = image.size();
    for (qsizetype start = 0; start < size; start += 7) {
        std::uint64_t bits = 0;
        for (qsizetype i = start; i < start + 7; ++i)
            bits = (bits << 8) | (i < size ? in[i] : 0u);
        // The 56 bits leave in eight groups of 7, from the top. A block of 0xFF and six zero bytes
        // becomes 0xFF, 0xC0, then six times 0x80.
        for (int shift = 49; shift >= 0; shift -= 7)
            *out++ = static_cast<unsigned char>(0x80 | ((bits >> shift) & 0x7F));
    }
    return payloads;
}

QByteArray makeTestImage(qint64 size, unsigned seed)
{
    QByteArray image(qsizetype(std::max<qint64>(size, 0)), Qt::Uninitialized);
    Mixer mixer(seed);
    // The first 256 bytes are a shuffled 0..255, so every byte value occurs.
    std::vector<unsigned char> values(256);
    std::iota(values.begin(), values.end(), 0);
    // Fisher-Yates shuffle: swapping keeps each value exactly once, whatever the mixer returns.
    for (std::size_t i = values.size() - 1; i > 0; --i)
        std::swap(values[i], values[mixer.next() % (i + 1)]);
    // Later bytes take the top 8 bits of further draws from the same mixer. With one seed, a
    // longer image therefore begins with the bytes of a shorter one.
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i < 256 ? values[std::size_t(i)] : mixer.next() >> 56);
    return image;
}
