// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RomEnding.h"

#include "engine/BlockProtocol.h"
#include "engine/SevenBit.h"

#include <algorithm>
#include <array>

namespace {

const RomSize& rom(SizeChoice size)
{
    return kRomSizes[static_cast<std::size_t>(size)];
}

std::string romText(SizeChoice size)
{
    return megabytes(rom(size).bytes) + " (" + std::string(rom(size).versions) + ")";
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
std::optional<SizeChoice> endingAfter(std::int64_t accepted)
{
    for (const SizeChoice size : sizesAscending()) {
        if (blocksOf(size) == accepted)
            return size;
    }
    return std::nullopt;
}

std::string biggerNote(SizeChoice chosen, SizeChoice found)
{
    const std::string chosenSize = megabytes(rom(chosen).bytes);
    return "The calculator sends more than " + chosenSize + ": its ROM is " + romText(found) +
           ", so the image is " + megabytes(rom(found).bytes) + ", not the " + chosenSize +
           " chosen.";
}

std::string smallerNote(SizeChoice chosen, SizeChoice found)
{
    const std::string foundSize = megabytes(rom(found).bytes);
    return "The calculator stopped after " + foundSize + ": its ROM is " + romText(found) +
           ", so the image is " + foundSize + ", not the " + megabytes(rom(chosen).bytes) +
           " chosen.";
}

} // namespace

std::int64_t blocksOf(SizeChoice size)
{
    return BlockProtocol::blocksFor(rom(size).bytes);
}

RomEnding::RomEnding(SizeChoice chosen, const DumpTimings& timings)
    : m_chosen(chosen), m_size(chosen), m_timings(timings)
{
}

std::int64_t RomEnding::imageSize() const
{
    return rom(m_size).bytes;
}

bool RomEnding::mayGrow() const
{
    return biggerThan(m_size).has_value();
}

std::optional<RomEnding::Duration> RomEnding::silenceEnding(std::int64_t accepted,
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

bool RomEnding::silentAfter(std::int64_t accepted)
{
    const auto ending = endingAfter(accepted);
    if (!ending || *ending == m_size)
        return false;
    m_size = *ending;
    return true;
}

bool RomEnding::headerAfter(std::int64_t accepted)
{
    if (accepted != blocksOf(m_size))
        return false;
    const auto bigger = biggerThan(m_size);
    if (bigger)
        m_size = *bigger;
    return bigger.has_value();
}

std::string RomEnding::note() const
{
    if (m_size == m_chosen)
        return {};
    return rom(m_size).bytes > rom(m_chosen).bytes ? biggerNote(m_chosen, m_size)
                                                   : smallerNote(m_chosen, m_size);
}

std::variant<WorkFileRom, std::string> romInWorkFile(std::int64_t workBytes, SizeChoice given)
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
    const std::int64_t blocksHeld = workBytes / BlockProtocol::kPayloadLength;
    const auto bigger = biggerThan(*held);
    if (blocksHeld > blocksOf(*held) && bigger) {
        // More blocks than this ROM has, fewer than the next one's: a bigger ROM whose
        // dump was stopped.
        if (rom(*held).bytes < rom(given).bytes)
            return WorkFileRom{given, {}};
        return "The work file holds " + std::to_string(blocksHeld) + " blocks: more than a " +
               megabytes(rom(*held).bytes) + " ROM has (" + std::to_string(blocksOf(*held)) +
               ") and fewer than a " + megabytes(rom(*bigger).bytes) + " ROM needs (" +
               std::to_string(blocksOf(*bigger)) +
               "). It is the interrupted dump of a bigger ROM; no image was written. Dump the "
               "calculator again.";
    }
    if (*held == given)
        return WorkFileRom{given, {}};
    const std::string heldSize = megabytes(rom(*held).bytes);
    return WorkFileRom{*held, "The work file holds the blocks of a " + heldSize + " ROM (" +
                                  std::string(rom(*held).versions) + "), not of " +
                                  megabytes(rom(given).bytes) + ": the image is " + heldSize + "."};
}
