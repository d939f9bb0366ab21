// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the program's ROM size table as one JSON array, so bench/collect.py measures the
// sizes the program offers instead of repeating them.
// Usage: bench_sizes

#include "engine/RomSizes.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The table's texts are plain words; quotes and backslashes are escaped all the same.
std::string quoted(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            json += '\\';
        json += c;
    }
    return json + '"';
}

} // namespace

int main()
{
    std::string json = "[";
    for (const RomSize& rom : kRomSizes) {
        if (json.size() > 1)
            json += ',';
        json += "{\"label\":" + quoted(rom.label) + ",\"word\":" + quoted(rom.word) +
                ",\"bytes\":" + std::to_string(rom.bytes) +
                ",\"versions\":" + quoted(rom.versions) + '}';
    }
    std::puts((json + ']').c_str());
    return 0;
}
