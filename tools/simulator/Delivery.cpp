// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator/Delivery.h"

#include <algorithm>

// Collects the end offsets of a frame's writes in any order, then sorts them and drops duplicates
// and zeros, so empty parts yield no empty write. With a 1-byte reply, 2 junk bytes and an 11-byte
// frame, Apart gives 1, 3, 11; without reply and junk it gives just 11.
std::vector<std::size_t> deliveryCuts(Delivery delivery, std::size_t replyLength,
                                      std::size_t junkLength, std::size_t frameLength,
                                      std::mt19937& random)
{
    std::vector<std::size_t> cuts;
    const std::size_t blockStart = std::min(replyLength + junkLength, frameLength);
    switch (delivery) {
    case Delivery::Joined:
        break;
    case Delivery::Bytewise:
        for (std::size_t end = 1; end < frameLength; ++end)
            cuts.push_back(end);
        break;
    case Delivery::Split:
        // One to three cuts inside the block, at distinct places.
        if (frameLength - blockStart >= 2) {
            // Cuts fall strictly inside the block: with it at 3..11 there are 7 places, 4 to 10.
            // Capping wanted at that number lets the search for distinct places end.
            const std::size_t inside = frameLength - blockStart - 1;
            const std::size_t wanted = std::min<std::size_t>(1 + random() % 3, inside);
            while (cuts.size() < wanted) {
                const std::size_t cut = blockStart + 1 + random() % inside;
                if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end())
                    cuts.push_back(cut);
            }
        }
        [[fallthrough]];
    case Delivery::Apart:
        cuts.push_back(std::min(replyLength, frameLength));
        cuts.push_back(blockStart);
        break;
    }
    cuts.push_back(frameLength);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    cuts.erase(cuts.begin(), std::find_if(cuts.begin(), cuts.end(), [](auto c) { return c > 0; }));
    return cuts;
}
