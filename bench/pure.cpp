// SPDX-License-Identifier: GPL-3.0-or-later
// The pure functions under the block exchange and the unpacker.

#include "dump/BlockProtocol.h"
#include "dump/SevenBit.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray kPayload("\x81\x92\xa3\xb4\xc5\xd6\xe7\xf8", 8);

// A block arriving a byte at a time, as the exchange takes it from the port.
void assembleBlock(benchmark::State& state, const QByteArray& wire)
{
    for (auto _ : state) {
        BlockProtocol::BlockAssembler block;
        for (qsizetype i = 0; i < wire.size() && !block.complete(); ++i)
            block.feed(QByteArrayView(wire).sliced(i, 1));
        benchmark::DoNotOptimize(block.buffer());
    }
}

void BM_AssembleBlock(benchmark::State& state)
{
    assembleBlock(state, QByteArray("BegT") + kPayload);
}
BENCHMARK(BM_AssembleBlock);

void BM_AssembleBlockAfterJunk(benchmark::State& state)
{
    assembleBlock(state, QByteArray("zBeBxBegT") + kPayload);
}
BENCHMARK(BM_AssembleBlockAfterJunk);

void BM_SynchroniseHeader(benchmark::State& state)
{
    const QByteArray wire("zBeBxBegT");
    for (auto _ : state) {
        QByteArray buffer = wire;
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
    constexpr qint64 imageSize = 2097152;
    const QByteArray work(SevenBit::workBytesNeeded(imageSize), '\xa5');
    QByteArray image(imageSize, Qt::Uninitialized);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SevenBit::unpack(work, 1, imageSize, image.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
}
BENCHMARK(BM_SevenBitUnpack2MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
