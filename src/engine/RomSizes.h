// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A ROM size the user can choose: the size list's entry, the word --size takes, the
// bytes of the image and the ROM versions that have it.
struct RomSize
{
    std::string_view label;
    std::string_view word;
    std::int64_t bytes;
    std::string_view versions;
};

// Every size, in the order of the size list; everything that offers or names a size
// reads it from here.
inline constexpr std::array kRomSizes{
    RomSize{"ROM v1.x : 1 MB", "1", 1048576, "ROM v1.x"},
    RomSize{"ROM v2.x : 2 MB", "2", 2097152, "ROM v2.x"},
};

// The user's ROM size as a row of kRomSizes: none chosen yet, or a row. RomV1 and RomV2
// name the rows the tests and the simulator speak of.
enum class SizeChoice : int { None = -1, RomV1 = 0, RomV2 = 1 };

// The row of a size choice; nothing for none or a row the table does not have.
constexpr std::optional<RomSize> romSizeFor(SizeChoice size)
{
    const int row = static_cast<int>(size);
    if (row < 0 || row >= int(kRomSizes.size()))
        return std::nullopt;
    return kRomSizes[std::size_t(row)];
}

// The size list's entry at a row: -1 is none, and so is a row the table does not have.
constexpr SizeChoice sizeChoiceAt(int row)
{
    return romSizeFor(SizeChoice(row)) ? SizeChoice(row) : SizeChoice::None;
}

// The bytes of the image for a size choice; nothing when no size is chosen.
constexpr std::optional<std::int64_t> imageSizeFor(SizeChoice size)
{
    if (const auto rom = romSizeFor(size))
        return rom->bytes;
    return std::nullopt;
}

// The size whose image has exactly these bytes; nothing when no size has.
constexpr std::optional<SizeChoice> sizeChoiceForBytes(std::int64_t bytes)
{
    for (int row = 0; row < int(kRomSizes.size()); ++row) {
        if (kRomSizes[std::size_t(row)].bytes == bytes)
            return SizeChoice(row);
    }
    return std::nullopt;
}

// The size a --size word names; nothing for any other word.
constexpr std::optional<SizeChoice> sizeChoiceForWord(std::string_view word)
{
    for (int row = 0; row < int(kRomSizes.size()); ++row) {
        if (word == kRomSizes[std::size_t(row)].word)
            return SizeChoice(row);
    }
    return std::nullopt;
}

// A size as people say it: "1 MB".
inline std::string megabytes(std::int64_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}
