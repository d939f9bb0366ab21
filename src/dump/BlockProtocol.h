// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The wire format of the calculator link: a block is "BegT" and 8 payload bytes,
// answered with one checksum byte and then one reply byte from the calculator.
namespace BlockProtocol {

inline constexpr QByteArrayView kHeader{"BegT"};
inline constexpr qsizetype kPayloadLength = 8;
inline constexpr qsizetype kBlockLength = 12;
inline constexpr qsizetype kImageBytesPerBlock = 7;
inline constexpr char kAccept = 'O';
inline constexpr char kReject = 'N';

// Drops leading bytes until the buffer starts with the header, or with as much of
// it as the buffer holds, so a partial header waits for the rest.
void synchronise(QByteArray& buffer);

// The sum of the payload bytes modulo 256.
char checksum(QByteArrayView payload);

// Collects received characters into one block, synchronising on the header after
// each character.
class BlockAssembler final
{
public:
    void feed(QByteArrayView received);
    bool complete() const { return m_buffer.size() >= kBlockLength; }
    const QByteArray& buffer() const { return m_buffer; }

private:
    QByteArray m_buffer;
};

enum class Reply { Accepted, Rejected, Invalid };
Reply classifyReply(QByteArrayView reply);

// Accepted blocks a whole image takes: ceil(size / 7).
qint64 blocksFor(qint64 imageSize);

} // namespace BlockProtocol
