// SPDX-License-Identifier: GPL-3.0-or-later
// The pure functions under the block exchange and the unpacker.

#include "engine/BlockProtocol.h"
#include "engine/SevenBit.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Times block assembly, header synchronisation, the checksum and the seven-bit unpacking
// separately under Google Benchmark. The source data is built before each timed loop, and results
// go through DoNotOptimize so that the compiler cannot drop the work that made them.
const std::string kPayload("\x81\x92\xa3\xb4\xc5\xd6\xe7\xf8", 8);

// A block arriving a byte at a time, as the exchange takes it from the port.
void assembleBlock(benchmark::State& state, const std::string& wire)
{
    for (auto _ : state) {
        BlockProtocol::BlockAssembler block;
        // Ends at a complete block or at the end of the wire, so a wire too short for a block
        // cannot loop forever.
        for (std::size_t i = 0; i < wire.size() && !block.complete(); ++i)
            block.feed(std::string_view(wire).substr(i, 1));
        benchmark::DoNotOptimize(block.buffer());
    }
}

void BM_AssembleBlock(benchmark::State& state)
{
    assembleBlock(state, "BegT" + kPayload);
}
BENCHMARK(BM_AssembleBlock);

void BM_AssembleBlockAfterJunk(benchmark::State& state)
{
    // The junk holds two false starts, "Be" followed by B and "B" followed by x, so five
    // characters must go before the real header.
    assembleBlock(state, "zBeBxBegT" + kPayload);
}
BENCHMARK(BM_AssembleBlockAfterJunk);

void BM_SynchroniseHeader(benchmark::State& state)
{
    const std::string wire("zBeBxBegT");
    for (auto _ : state) {
        // synchronise() changes its argument, so each round needs a fresh copy, and the copy is
        // part of the time.
        std::string buffer = wire;
        BlockProtocol::synchronise(buffer);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_SynchroniseHeader);

void BM_Checksum(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BlockProtocol::checksum(kPayload));
}
BENCHMARK(BM_Checksum);

void BM_SevenBitUnpack2MB(benchmark::State& state)
{
    constexpr std::int64_t imageSize = 2097152;
    const std::string work(std::size_t(SevenBit::workBytesNeeded(imageSize)), '\xa5');
    std::string image(imageSize, '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(SevenBit::unpack(work, 1, imageSize, image.data()));
        // Makes the compiler treat the bytes written to image as read, so the writes stay.
        benchmark::ClobberMemory();
    }
    // Counts image bytes, not work-file bytes, so the reported rate is that of the output.
    state.SetBytesProcessed(state.iterations() * imageSize);
}
BENCHMARK(BM_SevenBitUnpack2MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
