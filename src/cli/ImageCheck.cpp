// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImageCheck.h"

#include "engine/BlockProtocol.h"
#include "engine/SevenBit.h"

#include <algorithm>
#include <array>

namespace {

constexpr qint64 kBlockBytes = BlockProtocol::kImageBytesPerBlock;

} // namespace

ImageCheck::ImageCheck(QByteArray image) : m_image(std::move(image)) {}

void ImageCheck::payloadAccepted(qint64 block, QByteArrayView payload)
{
    const qint64 first = (block - 1) * kBlockBytes;
    if (first >= m_image.size())
        return; // a bigger ROM than the image: counted once its size is known
    const qint64 count = std::min(kBlockBytes, m_image.size() - first);
    std::array<char, kBlockBytes> bytes{};
    // A payload byte without bit 7 unpacks to nothing, which differs from any image byte.
    const auto failed =
        SevenBit::unpack(std::string_view(payload.data(), std::size_t(payload.size())), 1,
                         kBlockBytes, bytes.data());
    const qint64 unpacked = failed ? *failed - 1 : kBlockBytes;
    for (qint64 i = 0; i < count; ++i) {
        if (i < unpacked && bytes[std::size_t(i)] == m_image[first + i])
            continue;
        m_differences.push_back(first + i);
        return;
    }
}

ImageCheck::Verdict ImageCheck::verdict(qint64 romBytes) const
{
    const qint64 romBlocks = BlockProtocol::blocksFor(romBytes);
    const qint64 imageBlocks = BlockProtocol::blocksFor(m_image.size());
    // Bytes of a last block past the end of a smaller ROM were never part of it.
    const qint64 common = std::min(romBytes, qint64(m_image.size()));
    Verdict verdict;
    verdict.blocks = std::max(romBlocks, imageBlocks);
    verdict.differingBlocks = std::abs(romBlocks - imageBlocks);
    for (const qint64 offset : m_differences) {
        if (offset >= common)
            continue;
        if (verdict.firstDifference < 0)
            verdict.firstDifference = offset;
        ++verdict.differingBlocks;
    }
    if (verdict.firstDifference < 0 && romBytes != m_image.size())
        verdict.firstDifference = common;
    verdict.identical = verdict.firstDifference < 0;
    return verdict;
}
