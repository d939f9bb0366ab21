// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DumpTimings.h"
#include "engine/RomSizes.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// Which ROM the calculator sends, told by how it ends: after its last block it sends
// nothing more, while it has more the next header follows its reply at once. The size
// the user chose is the one expected; the calculator's ending decides the image.
class RomEnding final
{
public:
    using Duration = std::chrono::steady_clock::duration;

    RomEnding(SizeChoice chosen, const DumpTimings& timings);

    // The ROM the accepted blocks make: the one chosen until the calculator showed another.
    SizeChoice size() const { return m_size; }
    std::int64_t imageSize() const;
    // Whether a ROM bigger than size() could still follow its last block.
    bool mayGrow() const;

    // How long the line may stay silent after `accepted` blocks before that silence is
    // the calculator's end, or nothing where silence is no ending. After the last block
    // of size() the look lasts a few times the longest the calculator took from a reply
    // to its next whole block (longestReplyToBlock), and at least endLookAtLeast.
    std::optional<Duration> silenceEnding(std::int64_t accepted,
                                          Duration longestReplyToBlock) const;
    // The calculator stayed silent that long after `accepted` blocks: its ROM ends there.
    // True when that is another ROM than size(), which then names it.
    bool silentAfter(std::int64_t accepted);
    // A header came after `accepted` blocks; true when it shows a bigger ROM than size(),
    // which then names the next bigger one.
    bool headerAfter(std::int64_t accepted);

    // Why the image is not the size chosen; empty while it is.
    std::string note() const;

private:
    SizeChoice m_chosen;
    SizeChoice m_size;
    DumpTimings m_timings;
};

// The blocks a ROM of a size takes.
std::int64_t blocksOf(SizeChoice size);

// What a work file of workBytes holds, for unpacking it without a transfer: the size
// whose blocks it holds, with a note when that is not the size given, or the reason no
// image can be made of it (a work file too short for any size, or one between two sizes:
// the interrupted dump of a bigger ROM).
struct WorkFileRom
{
    SizeChoice size = SizeChoice::None;
    std::string note;
};
std::variant<WorkFileRom, std::string> romInWorkFile(std::int64_t workBytes, SizeChoice given);
