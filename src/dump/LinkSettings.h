#pragma once

#include <chrono>

// Time limits of the block exchange.
struct LinkSettings
{
    // The calculator answers a checksum within milliseconds, a USB adapter adds up to
    // ~16 ms; a few seconds of silence mean the link is gone.
    std::chrono::milliseconds replyTimeout{5000};
    // Once blocks flow, the calculator sends the next one right after each reply; this
    // long without a whole block means the link is gone. Before the first block the
    // wait has no limit: the user starts the calculator's side in their own time.
    std::chrono::milliseconds blockTimeout{30000};
    // How long one poll sleeps on the port when nothing is waiting: short enough for
    // live windows, long enough that waiting costs next to no CPU.
    std::chrono::milliseconds pollSleep{15};
    // While bytes flow, window events are pumped at most this often: a fast link then
    // spends its time on blocks. No sleep is longer than 15 ms, so the windows are
    // still pumped at least every ~20 ms.
    std::chrono::milliseconds pumpGap{5};
    // One byte on the line at 9600 baud, 8N1: ten bits. Bytes still missing cannot all
    // arrive sooner than this each, so at line rate the link sleeps through them
    // instead of waking for every byte.
    std::chrono::nanoseconds byteTime{10 * 1'000'000'000LL / 9600};
    // Rejects of the same block in a row before the dump gives up.
    int rejectLimit = 100;
};
