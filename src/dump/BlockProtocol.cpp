// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump/BlockProtocol.h"

namespace BlockProtocol {

void synchronise(QByteArray& buffer)
{
    // The compared length shrinks near the buffer's end, so "xBe" loses only "x"; if nothing
    // matches, the buffer is emptied.
    qsizetype drop = 0;
    while (drop < buffer.size()) {
        const qsizetype n = qMin(buffer.size() - drop, kHeader.size());
        if (QByteArrayView(buffer).sliced(drop, n) == kHeader.first(n))
            break;
        ++drop;
    }
    buffer.remove(0, drop);
}

// Going byte by byte lets a broken header restart: "BeB" shrinks to "B", and a following "egT"
// completes it.
void BlockAssembler::feed(QByteArrayView received)
{
    if (m_buffer.capacity() < kBlockLength)
        m_buffer.reserve(kBlockLength);
    for (const char character : received) {
        m_buffer += character;
        // Once the buffer begins with the whole header nothing more is dropped.
        if (m_buffer.size() <= kHeader.size())
            synchronise(m_buffer);
    }
}

char checksum(QByteArrayView payload)
{
    // Eight bytes of 0xFF add up to 2040, which gives 248.
    unsigned sum = 0;
    for (const char byte : payload)
        sum += static_cast<unsigned char>(byte);
    return static_cast<char>(sum % 256);
}

Reply classifyReply(QByteArrayView reply)
{
    // An empty reply stops here too, so front() always has a byte.
    if (reply.size() != 1)
        return Reply::Invalid;
    if (reply.front() == kAccept)
        return Reply::Accepted;
    if (reply.front() == kReject)
        return Reply::Rejected;
    return Reply::Invalid;
}

qint64 blocksFor(qint64 imageSize)
{
    // Rounds up: 7 bytes take one block, 8 take two, 0 none.
    return (imageSize + kImageBytesPerBlock - 1) / kImageBytesPerBlock;
}

} // namespace BlockProtocol
