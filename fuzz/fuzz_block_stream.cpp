// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzCheck.h"
#include "engine/BlockProtocol.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

// The receiving side of the block exchange, driven by an arbitrary byte stream: the
// header wait character by character, the checksum and the reply, each checked
// against what the stream really held.

namespace {

constexpr std::string_view kHeader = "BegT";
constexpr size_t kBlockLength = 12;

bool couldBeginHeader(std::string_view characters)
{
    const size_t n = std::min(characters.size(), kHeader.size());
    return characters.substr(0, n) == kHeader.substr(0, n);
}

// The earliest character from which the received ones may still be a block. Nothing
// older than a block length can qualify, or that block would have completed.
size_t keptFrom(std::string_view received)
{
    size_t start = received.size() > kBlockLength ? received.size() - kBlockLength : 0;
    while (start < received.size() && !couldBeginHeader(received.substr(start)))
        ++start;
    return start;
}

// What the calculator sends, and the replies: either inline after each block, as on
// the wire, or from a list of their own so they mutate apart from the blocks.
struct Wire
{
    std::string_view stream;
    std::string_view replies;
    bool inlineReplies = true;
    size_t streamAt = 0;
    size_t replyAt = 0;

    std::optional<char> fromCalculator()
    {
        if (streamAt == stream.size())
            return std::nullopt;
        return stream[streamAt++];
    }

    std::optional<char> reply()
    {
        if (inlineReplies)
            return fromCalculator();
        if (replyAt == replies.size())
            return std::nullopt;
        return replies[replyAt++];
    }
};

// One exchange; false where the dump would stop: the input ran out or the reply was
// not understood.
bool exchange(Wire& wire)
{
    const size_t begin = wire.streamAt;
    BlockProtocol::BlockAssembler assembler;
    std::string_view received;
    while (!assembler.complete()) {
        const std::optional<char> character = wire.fromCalculator();
        if (!character)
            return false;
        assembler.feed(std::string_view(&*character, 1));
        const std::string& buffer = assembler.buffer();
        received = wire.stream.substr(begin, wire.streamAt - begin);
        FUZZ_CHECK(static_cast<size_t>(buffer.size()) <= kBlockLength);
        FUZZ_CHECK(couldBeginHeader(std::string_view(buffer)));
        FUZZ_CHECK(std::string_view(buffer) == received.substr(keptFrom(received)));
    }

    const std::string& buffer = assembler.buffer();
    // The block is the first header this exchange saw, and it ends at the last
    // character read.
    FUZZ_CHECK(std::string_view(buffer).starts_with(kHeader));
    FUZZ_CHECK(received.find(kHeader) == received.size() - kBlockLength);
    const std::string payload = buffer.substr(BlockProtocol::kHeader.size());
    FUZZ_CHECK(std::int64_t(payload.size()) == BlockProtocol::kPayloadLength);
    FUZZ_CHECK(std::string_view(payload) == received.substr(received.size() - 8));

    unsigned sum = 0;
    for (const char byte : payload)
        sum += static_cast<unsigned char>(byte);
    FUZZ_CHECK(static_cast<unsigned char>(BlockProtocol::checksum(payload)) == sum % 256);

    const std::optional<char> reply = wire.reply();
    if (!reply)
        return false;
    switch (BlockProtocol::classifyReply(*reply)) {
    case BlockProtocol::Reply::Accepted:
        FUZZ_CHECK(*reply == 'O');
        return true;
    case BlockProtocol::Reply::Rejected:
        FUZZ_CHECK(*reply == 'N');
        return true;
    case BlockProtocol::Reply::Invalid:
        FUZZ_CHECK(*reply != 'O' && *reply != 'N');
        return false;
    }
    FUZZ_CHECK(false);
    return false;
}

} // namespace

// The first byte chooses the replies: an even value sends them inline; an odd value n
// takes the last n / 2 bytes as the replies, in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    Wire wire;
    if (data[0] & 1) {
        const size_t replies = std::min<size_t>(data[0] >> 1, rest.size());
        wire.stream = rest.substr(0, rest.size() - replies);
        wire.replies = rest.substr(rest.size() - replies);
        wire.inlineReplies = false;
    } else {
        wire.stream = rest;
    }
    while (exchange(wire)) {
    }
    return 0;
}
