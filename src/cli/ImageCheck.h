// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dump/DumpWatcher.h"

#include <QByteArray>

#include <vector>

// Compares every block a dump accepts with the same place of an image made before: a
// second dump confirms the first, which the 8-bit checksum alone cannot. Only the
// image's bytes are compared, never the padding of a last block.
class ImageCheck final : public DumpWatcher
{
public:
    explicit ImageCheck(QByteArray image);

    void blocksFlowing() override {}
    void payloadAccepted(qint64 block, QByteArrayView payload) override;
    void dumpEnded(const DumpResult&) override {}

    struct Verdict
    {
        bool identical = false;
        qint64 firstDifference = -1; // byte offset from 0; -1 when identical
        qint64 differingBlocks = 0;  // blocks of either ROM that are not the same in the other
        qint64 blocks = 0;           // blocks of the larger of the two
    };
    // Once every block of the calculator's ROM, romBytes long, has arrived.
    Verdict verdict(qint64 romBytes) const;

private:
    QByteArray m_image;
    std::vector<qint64> m_differences; // the first differing offset of each differing block
};
