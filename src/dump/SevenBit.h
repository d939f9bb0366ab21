// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <optional>

// The calculator sends 7 data bits per byte under a set bit 7. Image byte p comes
// from work-file bytes m and m+1 (positions from 1): block g+1 holds image bytes
// 7g+1..7g+7, and r is the byte's place within its block.
namespace SevenBit {

struct Step
{
    qint64 g = 0; // block index, from 0
    int r = 1;    // 1..7
    qint64 m = 1; // work-file position of the first byte read
};

Step stepFor(qint64 p);

// The work-file bytes an image of imageSize bytes reads: up to position m+1 of its
// last step.
qint64 workBytesNeeded(qint64 imageSize);

// One image byte from two work-file bytes, or nothing when either lacks bit 7.
std::optional<unsigned char> imageByte(unsigned char c1, unsigned char c2, int r);

// Unpacks image bytes first..last (positions from 1) into out, which holds
// last-first+1 bytes; work holds the work file from position 1 and at least
// workBytesNeeded(last) bytes. Returns the first position whose bytes lack bit 7,
// after writing the bytes before it, or nothing when all were unpacked.
std::optional<qint64> unpack(QByteArrayView work, qint64 first, qint64 last, char* out);

} // namespace SevenBit
