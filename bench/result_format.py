# SPDX-License-Identifier: GPL-3.0-or-later
"""What bench/collect.py writes into a result file and bench/report.py reads from it."""

FORMAT = "brevin-bench 1"
MEGABYTE = 1 << 20
# Each block carries 7 bytes of the image.
BLOCK_PAYLOAD = 7
# A real line: 14 bytes a block (block, checksum, reply) at 960 bytes/s (9600 baud, 8N1).
LINE_BYTES_PER_BLOCK = 14
LINE_BYTES_PER_SECOND = 960
# The two builds of bench_engine, and how the tables name them.
ENGINE_BUILDS = {"native": "native (bench_engine)", "wasm": "WebAssembly (node bench_engine.js)"}
# Result files from before the sizes were recorded measured these two.
UNRECORDED_SIZES = [{"word": "1", "bytes": 1048576}, {"word": "2", "bytes": 2097152}]


def blocks_for(megabytes):
    return (megabytes * MEGABYTE + BLOCK_PAYLOAD - 1) // BLOCK_PAYLOAD


def pure_line_seconds(blocks):
    """What the blocks take on the line alone, with no time spent at either end."""
    return blocks * LINE_BYTES_PER_BLOCK / LINE_BYTES_PER_SECOND


def megabytes(size):
    """A row of the size table as the samples' "size" names it: whole megabytes."""
    return size["bytes"] // MEGABYTE


def sizes_of(result):
    """The rows of the size table a result file was measured with, in the table's order."""
    return result.get("sizes", UNRECORDED_SIZES)
