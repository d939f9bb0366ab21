#pragma once

#include <QtGlobal>

// The dump's numbered files: the work file collects the accepted payloads (opened by
// the target selection), the image file receives the unpacked ROM.
namespace DumpFiles {
inline constexpr int kWorkFile = 1;
inline constexpr int kImageFile = 2;
} // namespace DumpFiles

// The user's ROM size, as the entries of the size list stand: none chosen yet, ROM
// v1.x (1 MB) or ROM v2.x (2 MB).
enum class SizeChoice { None = -1, RomV1 = 0, RomV2 = 1 };

// The size list's entry at a row: -1 is none, 0 is ROM v1.x, any other row ROM v2.x.
constexpr SizeChoice sizeChoiceAt(int row)
{
    return row < 0 ? SizeChoice::None : row == 0 ? SizeChoice::RomV1 : SizeChoice::RomV2;
}

// The bytes of the image for a size choice: 1 MB for ROM v1.x, 2 MB otherwise.
constexpr qint64 imageSizeFor(SizeChoice size)
{
    return size == SizeChoice::RomV1 ? 1048576 : 2097152;
}
