// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// Time limits and pacing of the block exchange.
struct DumpTimings
{
    // The calculator answers a checksum within milliseconds, a USB adapter adds up to
    // ~16 ms; a few seconds of silence mean the link is gone.
    std::chrono::milliseconds replyTimeout{5000};
    // Once blocks flow, the calculator sends the next one right after each reply; this
    // long without a whole block means the link is gone. Before the first block the
    // wait has no limit: the user starts the calculator's side in their own time.
    std::chrono::milliseconds blockTimeout{30000};
    // A wait on the port handles window events as they come. While the link sleeps
    // through bytes it expects, or finds bytes at every look, it handles them when this
    // long has passed since the last time; no sleep is longer than longestSleep. So the
    // windows never wait more than about 100 ms, still an instant to the eye, and a line
    // at 68 blocks a second passes through the event loop only every sixth block: each
    // pass costs about as much CPU as the rest of a block.
    std::chrono::milliseconds pumpGap{80};
    std::chrono::milliseconds longestSleep{20};
    // Sleeps shorter than this are not worth their wake-up: the link waits on the port.
    std::chrono::microseconds shortestSleep{1000};
    // One byte on the line at 9600 baud, 8N1: ten bits. The pace learnt from the port
    // never counts a byte slower than this; a longer gap is a pause, not the pace.
    std::chrono::nanoseconds byteTime{10 * 1'000'000'000LL / 9600};
    // Accepted payloads wait in memory no longer than this before they are written to
    // the work file together.
    std::chrono::milliseconds payloadsHeldAtMost{1000};
    // Rejects of the same block in a row before the dump gives up.
    int rejectLimit = 100;
    // After the last block of the size chosen the link looks for another header before it
    // takes the silence for the calculator's end: endLookFactor times the longest the
    // calculator took from a reply to its next whole block during this dump (which covers
    // its adapter's latency and this machine's load as they were), and at least
    // endLookAtLeast, three ticks of a 16 ms adapter's latency timer. The look is cut
    // short by nothing but a header, so it is paid by every dump of the right size.
    std::chrono::milliseconds endLookAtLeast{50};
    int endLookFactor = 4;
    // Silence this long after exactly the blocks of a smaller ROM than expected is the
    // calculator's end: a working one sends its next header within milliseconds.
    std::chrono::milliseconds smallerRomSilence{3000};
};
