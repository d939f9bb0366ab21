// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the dump engine takes a calculator's bytes: whole 2 MB dumps fed as the
// line brings them (a block, then its reply), with every action taken. Prints one JSON
// line; the same source runs natively and as WebAssembly under node.

#include "engine/BlockProtocol.h"
#include "engine/DumpSession.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = DumpSession::Clock;

// One dump through the engine; the bytes it was fed.
std::int64_t feedOneDump(const std::vector<std::string>& blocks, std::int64_t& kept)
{
    const SizeChoice biggest = sizeChoiceAt(int(kRomSizes.size()) - 1);
    Clock::time_point now{};
    DumpSession session(biggest, DumpTimings{}, now);
    const std::string accept(1, BlockProtocol::kAccept);
    std::int64_t fed = 0;
    for (std::size_t n = 0; !session.ended(); ++n) {
        now += std::chrono::milliseconds(14);
        const std::string& block = blocks[n % blocks.size()];
        fed += session.received(block, now);
        while (const auto action = session.nextAction())
            kept += std::int64_t(action->payload.size());
        fed += session.received(accept, now);
        while (const auto action = session.nextAction())
            kept += std::int64_t(action->payload.size());
    }
    return fed;
}

} // namespace

int main()
{
    std::vector<std::string> blocks;
    for (int n = 0; n < 97; ++n) {
        std::string block(BlockProtocol::kHeader);
        for (int i = 0; i < BlockProtocol::kPayloadLength; ++i)
            block += char(0x80 | ((n * 13 + i * 5) & 0x7f));
        blocks.push_back(block);
    }
    std::int64_t bytes = 0;
    std::int64_t kept = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> spent{};
    // Enough dumps for half a second, so a clock's grain does not count.
    while (spent.count() < 0.5) {
        bytes += feedOneDump(blocks, kept);
        spent = std::chrono::steady_clock::now() - start;
    }
    if (kept == 0)
        return 1;
    std::printf("{\"name\": \"engine\", \"bytes\": %lld, \"seconds\": %.6f}\n",
                static_cast<long long>(bytes), spent.count());
    return 0;
}
