// SPDX-License-Identifier: GPL-3.0-or-later
// One wake a block and nothing else: sleeps a block's line time (14 bytes at 960 bytes/s)
// over and over and prints the CPU it took. The floor under any receiver that wakes once
// a block; on a virtual machine a wake-up can cost far more than the work around it.
// Usage: bench_sleep_loop SECONDS

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace std::chrono;
    const double seconds = argc == 2 ? std::atof(argv[1]) : 0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_sleep_loop SECONDS\n");
        return 2;
    }
    const auto block = nanoseconds(14 * 1'000'000'000LL / 960);
    const auto start = steady_clock::now();
    const double cpuStart = cpuSeconds();
    long wakes = 0;
    for (auto due = start + block; due - start < duration<double>(seconds); due += block) {
        std::this_thread::sleep_until(due);
        ++wakes;
    }
    const double wall = duration<double>(steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("cpu_percent %.2f wakes %ld us_per_wake %.1f\n", 100 * cpu / wall, wakes,
                1e6 * cpu / static_cast<double>(wakes));
    return 0;
}
