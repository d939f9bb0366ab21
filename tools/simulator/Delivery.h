// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <random>
#include <vector>

// How the calculator's bytes reach the receiver when the line is not paced: in which
// writes. A real cable, an emulator or another program on a pseudo-terminal each
// split the stream their own way.
enum class Delivery {
    Joined,   // the reply, any junk and the next block in one write
    Apart,    // the reply, the junk and the block each a write of its own
    Split,    // as Apart, with the block cut into 2 to 4 writes at random points
    Bytewise, // every byte a write of its own
};

// Where the writes of one frame end, in order, the last at frameLength. The frame is the
// previous reply (replyLength bytes, 0 or 1), junkLength stray bytes, then the block.
// Split draws its cuts from random.
std::vector<std::size_t> deliveryCuts(Delivery delivery, std::size_t replyLength,
                                      std::size_t junkLength, std::size_t frameLength,
                                      std::mt19937& random);
