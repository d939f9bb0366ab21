// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The wire format of the calculator link: a block is "BegT" and 8 payload bytes,
// answered with one checksum byte and then one reply byte from the calculator.
namespace BlockProtocol {

inline constexpr std::string_view kHeader{"BegT"};
inline constexpr std::int64_t kHeaderLength = 4;
inline constexpr std::int64_t kPayloadLength = 8;
inline constexpr std::int64_t kBlockLength = 12;
inline constexpr std::int64_t kImageBytesPerBlock = 7;
inline constexpr char kAccept = 'O';
inline constexpr char kReject = 'N';

// Drops leading bytes until the buffer starts with the header, or with as much of
// it as the buffer holds, so a partial header waits for the rest.
void synchronise(std::string& buffer);

// The sum of the payload bytes modulo 256.
char checksum(std::string_view payload);

// Collects received characters into one block, synchronising on the header after
// each character.
class BlockAssembler final
{
public:
    void feed(std::string_view received);
    bool complete() const { return std::int64_t(m_buffer.size()) >= kBlockLength; }
    const std::string& buffer() const { return m_buffer; }
    // The bytes the block still misses.
    std::int64_t missing() const { return kBlockLength - std::int64_t(m_buffer.size()); }
    void clear() { m_buffer.clear(); }

private:
    std::string m_buffer;
};

enum class Reply { Accepted, Rejected, Invalid };
Reply classifyReply(char reply);

// Accepted blocks a whole image takes: ceil(size / 7).
constexpr std::int64_t blocksFor(std::int64_t imageSize)
{
    return (imageSize + kImageBytesPerBlock - 1) / kImageBytesPerBlock;
}

} // namespace BlockProtocol
