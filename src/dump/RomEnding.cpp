// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/RomEnding.h"

#include "dump/BlockProtocol.h"
#include "dump/SevenBit.h"

#include <algorithm>
#include <array>

namespace {

const RomSize& rom(SizeChoice size)
{
    return kRomSizes[static_cast<std::size_t>(size)];
}

QString romText(SizeChoice size)
{
    return QStringLiteral("%1 (%2)").arg(megabytesText(rom(size).bytes), rom(size).versions);
}

// The sizes from the smallest up, whatever the order of the list; asked at every block.
const std::array<SizeChoice, kRomSizes.size()>& sizesAscending()
{
    static const auto sizes = [] {
        std::array<SizeChoice, kRomSizes.size()> rows{};
        for (int row = 0; row < int(rows.size()); ++row)
            rows[std::size_t(row)] = SizeChoice(row);
        std::sort(rows.begin(), rows.end(),
                  [](SizeChoice a, SizeChoice b) { return rom(a).bytes < rom(b).bytes; });
        return rows;
    }();
    return sizes;
}

// The next size up, or nothing for the biggest.
std::optional<SizeChoice> biggerThan(SizeChoice size)
{
    for (const SizeChoice bigger : sizesAscending()) {
        if (rom(bigger).bytes > rom(size).bytes)
            return bigger;
    }
    return std::nullopt;
}

// The size whose ROM ends after exactly this many blocks.
std::optional<SizeChoice> endingAfter(qint64 accepted)
{
    for (const SizeChoice size : sizesAscending()) {
        if (blocksOf(size) == accepted)
            return size;
    }
    return std::nullopt;
}

QString biggerNote(SizeChoice chosen, SizeChoice found)
{
    return QStringLiteral("The calculator sends more than %1: its ROM is %2, so the image is %3, "
                          "not the %1 chosen.")
        .arg(megabytesText(rom(chosen).bytes), romText(found), megabytesText(rom(found).bytes));
}

QString smallerNote(SizeChoice chosen, SizeChoice found)
{
    return QStringLiteral("The calculator stopped after %1: its ROM is %2, so the image is %1, "
                          "not the %3 chosen.")
        .arg(megabytesText(rom(found).bytes), romText(found), megabytesText(rom(chosen).bytes));
}

} // namespace

qint64 blocksOf(SizeChoice size)
{
    return BlockProtocol::blocksFor(rom(size).bytes);
}

RomEnding::RomEnding(SizeChoice chosen, const DumpTimings& timings)
    : m_chosen(chosen), m_size(chosen), m_timings(timings)
{
}

qint64 RomEnding::imageSize() const
{
    return rom(m_size).bytes;
}

bool RomEnding::mayGrow() const
{
    return biggerThan(m_size).has_value();
}

std::optional<RomEnding::Duration> RomEnding::silenceEnding(qint64 accepted,
                                                            Duration longestReplyToBlock) const
{
    if (accepted == blocksOf(m_size)) {
        if (!mayGrow())
            return std::nullopt;
        // Paid by every dump of the right size, so it is short, but a few times whatever
        // this calculator, its adapter and this machine took on any block so far.
        return std::clamp<Duration>(m_timings.endLookFactor * longestReplyToBlock,
                                    m_timings.endLookAtLeast, m_timings.smallerRomSilence);
    }
    if (const auto ending = endingAfter(accepted); ending && rom(*ending).bytes < imageSize())
        return m_timings.smallerRomSilence;
    return std::nullopt;
}

void RomEnding::silentAfter(qint64 accepted)
{
    if (const auto ending = endingAfter(accepted))
        m_size = *ending;
}

bool RomEnding::headerAfter(qint64 accepted)
{
    if (accepted != blocksOf(m_size))
        return false;
    const auto bigger = biggerThan(m_size);
    if (bigger)
        m_size = *bigger;
    return bigger.has_value();
}

QString RomEnding::note() const
{
    if (m_size == m_chosen)
        return {};
    return rom(m_size).bytes > rom(m_chosen).bytes ? biggerNote(m_chosen, m_size)
                                                   : smallerNote(m_chosen, m_size);
}

std::variant<WorkFileRom, QString> romInWorkFile(qint64 workBytes, SizeChoice given)
{
    // The largest size whose image the work file can make; the last bytes of a last block
    // are never read, so they may be missing.
    std::optional<SizeChoice> held;
    for (const SizeChoice size : sizesAscending()) {
        if (workBytes >= SevenBit::workBytesNeeded(rom(size).bytes))
            held = size;
    }
    // Too short for any size: the unpacking says how short for the size given.
    if (!held)
        return WorkFileRom{given, {}};
    const qint64 blocksHeld = workBytes / BlockProtocol::kPayloadLength;
    const auto bigger = biggerThan(*held);
    if (blocksHeld > blocksOf(*held) && bigger) {
        // More blocks than this ROM has, fewer than the next one's: a bigger ROM whose
        // dump was stopped.
        if (rom(*held).bytes < rom(given).bytes)
            return WorkFileRom{given, {}};
        return QStringLiteral("The work file holds %1 blocks: more than a %2 ROM has (%3) and "
                              "fewer than a %4 ROM needs (%5). It is the interrupted dump of a "
                              "bigger ROM; no image was written. Dump the calculator again.")
            .arg(blocksHeld)
            .arg(megabytesText(rom(*held).bytes))
            .arg(blocksOf(*held))
            .arg(megabytesText(rom(*bigger).bytes))
            .arg(blocksOf(*bigger));
    }
    if (*held == given)
        return WorkFileRom{given, {}};
    return WorkFileRom{*held, QStringLiteral("The work file holds the blocks of a %1 ROM (%2), "
                                             "not of %3: the image is %1.")
                                  .arg(megabytesText(rom(*held).bytes), rom(*held).versions,
                                       megabytesText(rom(given).bytes))};
}
