// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BlockProtocol.h"

#include <algorithm>

namespace BlockProtocol {

// Finds block borders in the incoming bytes, gathers one block, sums its payload and sorts the
// calculator's reply.
void synchronise(std::string& buffer)
{
    std::size_t drop = 0;
    while (drop < buffer.size()) {
        // Near the end only the bytes left are compared: "BeBeg" loses its first two and keeps
        // "Beg", which may still become a header.
        const std::size_t n = std::min(buffer.size() - drop, kHeader.size());
        if (std::string_view(buffer).substr(drop, n) == kHeader.substr(0, n))
            break;
        ++drop;
    }
    buffer.erase(0, drop);
}

void BlockAssembler::feed(std::string_view received)
{
    for (const char character : received) {
        m_buffer += character;
        // Once the buffer begins with the whole header nothing more is dropped.
        if (m_buffer.size() <= kHeader.size())
            synchronise(m_buffer);
    }
}

char checksum(std::string_view payload)
{
    // Bytes are added as 0..255 even where char is signed.
    unsigned sum = 0;
    for (const char byte : payload)
        sum += static_cast<unsigned char>(byte);
    return static_cast<char>(sum % 256);
}

Reply classifyReply(char reply)
{
    if (reply == kAccept)
        return Reply::Accepted;
    if (reply == kReject)
        return Reply::Rejected;
    return Reply::Invalid;
}

} // namespace BlockProtocol
