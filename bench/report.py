#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the markdown tables of a result file that bench/collect.py wrote.

Usage: python3 bench/report.py RESULT.json

Every figure is computed here from the raw samples: medians (the lower middle one of an
even count), ratios to the baseline of the same run, and whether each goal is met.
"""

import json
import sys
from collections import defaultdict
from datetime import datetime

from result_format import (ENGINE_BUILDS, FORMAT, MEGABYTE, blocks_for, megabytes,
                           pure_line_seconds, sizes_of)

RECEIVERS = {"baseline": "baseline (C, poll)", "cli": "brevin-cli", "gui": "windows (offscreen)"}
PATTERNS = {
    "joined": "reply and next block in one write",
    "apart": "reply and block in writes of their own",
    "junk": "2 junk bytes in a write of their own before each header, reply apart",
    "split": "reply apart, block cut into 2–4 writes at random points",
    "rough": "split as above, 3 junk bytes before each header, every 50th block corrupted once",
    "bytes": "a write per byte",
}
LINES = {
    "paced": "serial port, each byte as it comes",
    "usb1": "USB adapter, 1 ms latency",
    "usb16": "USB adapter, 16 ms latency",
    "busy": "serial port, every core kept busy by idle-priority spinners",
}
FLOORS = {"idle": "the cores left alone", "busy": "every core kept busy by idle-priority spinners"}

# Goals: brevin against the baseline of the same run or line, CPU, unpacking, memory.
RATIO_GOAL = 1.5
LINE_CPU_GOAL = 1.0
WAITING_CPU_GOAL = 0.1
UNPACK_SECONDS_GOAL = 0.2
CLI_RSS_MB_GOAL = 25
LAUNCHER_CPU_GOAL = 0.05  # one task-bar update a second, in % of a core
WEB_WALL_GOAL = 1.01  # a paced dump through the page, × pure line time

PURE_LINE_MS = pure_line_seconds(1) * 1000
LINE_RATE_NOTE = f"""\
Line rate: blocks per second over each sample (median), the time a block takes, what it
adds over the baseline on the same line, and the whole dump at that pace (extrapolated
from the samples) against pure line time: 14 bytes a block at 960 bytes/s, {PURE_LINE_MS:.2f} ms.
The simulator counts the checksum from the moment it reads it, so its cycle is 13 bytes
({13000 / 960:.2f} ms) when nothing else holds the bytes back."""


def median(values):
    ordered = sorted(values)
    return ordered[(len(ordered) - 1) // 2]


def counted(count, word):
    return f"{count} {word}" if count == 1 else f"{count} {word}s"


def met(shown, goal):
    """Whether a figure, as the table shows it, is within its goal."""
    return "yes" if float(shown) <= goal else "**no**"


def judged(shown, goal, text, applies=True):
    """The goal and met cells of a row: empty where the goal does not apply."""
    return (text, met(shown, goal)) if applies else ("", "")


def row(*cells):
    return "| " + " | ".join(cells) + " |"


def by(samples, measure, *keys):
    """The samples of one measure grouped by the given keys, in the order they were taken."""
    groups = defaultdict(list)
    for sample in samples:
        if sample["measure"] == measure:
            groups[tuple(sample[key] for key in keys)].append(sample)
    return groups


def header(result):
    machine, load = result["machine"], result["load"]
    started = datetime.strptime(result["started"], "%Y-%m-%dT%H:%M:%SZ")
    commit = result["commit"][:12] + (", modified" if result.get("tree") == "modified" else "")
    loads = [" ".join(f"{v:.2f}" for v in load[when]) for when in ("start", "end")]
    return [f"brevin benchmarks, {started:%Y-%m-%d %H:%M} UTC; {machine['cores']} cores, "
            f"{machine['cpu']}, kernel {machine['kernel']}, Qt {machine['qt']}; commit {commit}; "
            f"load average {loads[0]} before, {loads[1]} after", ""]


def dump_rows(result):
    dumps = by(result["samples"], "dump", "who", "size", "pattern")
    limit = result["settings"]["dump_limit_seconds"]
    sizes = [megabytes(size) for size in sizes_of(result)]
    keys = [(min(sizes), pattern) for pattern in result["settings"]["patterns"]]
    keys.append((max(sizes), "joined"))
    rows = []
    for size, pattern in keys:
        base = {s["run"]: s["wall_us"] for s in dumps.get(("baseline", size, pattern), [])}
        for who, name in RECEIVERS.items():
            runs = dumps.get((who, size, pattern))
            if not runs:
                continue
            what = (f"Per block, whole {size} MB dump ({blocks_for(size)} blocks), "
                    f"instant calculator, {PATTERNS[pattern]}, {counted(len(runs), 'run')}")
            stopped = [s["stopped_at"] for s in runs if "stopped_at" in s]
            if stopped:
                name += f" (stopped after {limit} s at {stopped[-1]} blocks)"
            costs = (f"fastest {min(s['wall_us'] for s in runs):.1f} µs; "
                     f"CPU {min(s['cpu_us'] for s in runs):.1f} µs")
            if who == "baseline":
                rows.append(row(what, name, costs, "", ""))
                continue
            ratios = [s["wall_us"] / base[s["run"]] for s in runs if s["run"] in base]
            ratio = f"{median(ratios):.2f}" if ratios else "–"
            shown = ", ".join(f"{r:.2f}" for r in ratios)
            result_cell = f"{ratio} × baseline (lower median of the runs' ratios: {shown}); {costs}"
            goal = judged(ratio, RATIO_GOAL, f"≤ {RATIO_GOAL} × baseline", bool(ratios))
            rows.append(row(what, name, result_cell, *goal))
    return rows


def floor_percent(result, condition):
    floors = by(result["samples"], "floor", "condition").get((condition,), [])
    return median(s["cpu_percent"] for s in floors) if floors else None


def line_cpu_rows(result):
    lines = by(result["samples"], "line", "who", "line")
    seconds = result["settings"]["paced_seconds"]
    rows = []
    for line in result["settings"]["lines"]:
        for who, name in RECEIVERS.items():
            samples = lines.get((who, line))
            if not samples:
                continue
            cpu = f"{median(s['cpu_percent'] for s in samples):.2f}"
            switches = median(s["switches_per_block"] for s in samples)
            floor = floor_percent(result, "busy" if line == "busy" else "idle")
            above = "" if floor is None else \
                f", {float(cpu) - floor:+.2f} % above the floor of one sleep a block"
            shown = ", ".join(f"{s['cpu_percent']:.2f}" for s in samples)
            goal = judged(cpu, LINE_CPU_GOAL, f"≤ {LINE_CPU_GOAL:g} %", who != "baseline")
            rows.append(row(f"CPU at line rate (960 bytes/s), {LINES[line]}, median of "
                            f"{counted(len(samples), 'sample')} of {seconds} s", name,
                            f"{cpu} % of one core (samples {shown}){above}; "
                            f"{switches:.2f} context switches a block", *goal))
    floors = by(result["samples"], "floor", "condition")
    for condition, what in FLOORS.items():
        samples = floors.get((condition,))
        if not samples:
            continue
        shown = ", ".join(f"{s['cpu_percent']:.2f}" for s in samples)
        floor = floor_percent(result, condition)
        count = counted(len(samples), "sample")
        rows.append(row("CPU of one sleep a block and nothing else (the floor under one wake a "
                        f"block), {what}, median of {count} of {seconds} s",
                        "bench_sleep_loop", f"{floor:.2f} % of one core (samples {shown})", "", ""))
    return rows


def other_rows(result):
    samples = result["samples"]
    rows = []
    waits = by(samples, "waiting", "who")
    for who in RECEIVERS:
        if (who,) not in waits:
            continue
        waited = waits[(who,)][-1]
        cpu = f"{waited['cpu_percent']:.2f}"
        goal = judged(cpu, WAITING_CPU_GOAL, f"≤ {WAITING_CPU_GOAL:g} %", who != "baseline")
        rows.append(row("CPU while waiting for the first block "
                        f"(nothing sent, {waited['seconds']} s)",
                        RECEIVERS[who], f"{cpu} % of one core", *goal))
    unpacks = {how: runs[-1] for (how,), runs in by(samples, "unpack", "how").items()}
    for how, name, digits in (("cli", "brevin-cli --from-work (whole process)", 3),
                              ("headless", "Unpacker in-process, headless", 4),
                              ("windows", "Unpacker in-process, windows shown", 4)):
        if how not in unpacks:
            continue
        unpack = unpacks[how]
        if "count" in unpack:
            name += f" (median of {unpack['count']})"
        seconds = f"{unpack['seconds']:.{digits}f}"
        rows.append(row("Unpack 2 MB work file → image", name, f"{seconds} s",
                        *judged(seconds, UNPACK_SECONDS_GOAL, f"≤ {UNPACK_SECONDS_GOAL} s")))
    dumps = by(samples, "dump", "who", "size")
    for who, name in RECEIVERS.items():
        if (who, 2) not in dumps:
            continue
        megabytes = f"{max(s['rss_kb'] for s in dumps[(who, 2)]) / 1024:.1f}"
        goal = judged(megabytes, CLI_RSS_MB_GOAL, f"≤ {CLI_RSS_MB_GOAL} MB", who == "cli")
        rows.append(row("Peak RSS, whole 2 MB dump", name, f"{megabytes} MB", *goal))
    return rows


def line_rate_table(result):
    lines = by(result["samples"], "line", "who", "line")
    sizes = [megabytes(size) for size in sizes_of(result)]
    rows = []
    for line in result["settings"]["lines"]:
        base = lines.get(("baseline", line))
        base_rate = median(s["blocks_per_s"] for s in base) if base else 0
        base_ms = 1000 / base_rate if base_rate > 0 else None
        for who, name in RECEIVERS.items():
            samples = lines.get((who, line))
            if not samples:
                continue
            rate = median(s["blocks_per_s"] for s in samples)
            if rate <= 0:
                rows.append(row(LINES[line], name, f"{rate:.1f}", *[""] * (5 + len(sizes))))
                continue
            ms = 1000 / rate
            compared = who != "baseline" and base_ms is not None
            over = f"{ms - base_ms:+.2f} ms ({ms / base_ms:.2f} ×)" if compared else ""
            goal = judged(ms / base_ms if compared else 0, RATIO_GOAL,
                          f"≤ {RATIO_GOAL} × baseline", compared)
            whole = [f"{blocks_for(size) * ms / 60000:.1f} min" for size in sizes]
            rows.append(row(LINES[line], name, f"{rate:.1f}", f"{ms:.2f}", over, *whole,
                            f"{ms / PURE_LINE_MS:.2f}", *goal))
    if not rows:
        return []
    return ["",
            *LINE_RATE_NOTE.splitlines(),
            "",
            row("Line", "Receiver", "Blocks/s", "ms per block", "Over baseline per block",
                *[f"Whole {size} MB dump" for size in sizes], "× pure line time", "Goal", "Met"),
            "|---" * (8 + len(sizes)) + "|"] + rows


def pure_table(result):
    pure = [s for s in result["samples"] if s["measure"] == "pure"]
    if not pure:
        return []
    return ["", "| Google Benchmark | time per call |", "|---|---|"] + \
        [row(s["name"], f"{float(s['time']):.1f} {s['unit']}") for s in pure]


def launcher_table(result):
    samples = by(result["samples"], "launcher", "updates")
    if not samples:
        return []
    seconds = result["settings"]["paced_seconds"]
    if ("on",) not in samples or ("off",) not in samples:
        return []
    medians = {updates: median(s["cpu_percent"] for s in samples[(updates,)])
               for updates in ("on", "off")}
    rounds = len(samples[("on",)])
    lines = ["", f"| task-bar updates | CPU at line rate (median of {rounds} × {seconds} s) "
             "| samples |", "|---|---|---|"]
    for updates, name in (("on", "on (once a second)"), ("off", "off")):
        shown = " ".join(f"{s['cpu_percent']:.3f}" for s in samples[(updates,)])
        lines.append(row(name, f"{medians[updates]:.3f} %", shown))
    difference = f"Difference: {medians['on'] - medians['off']:+.3f} % of a core."
    cost = [s for s in result["samples"] if s["measure"] == "launcher_update"]
    if cost:
        us = cost[-1]["cpu_us"]
        share = f"{us / 1e4:.4f}"
        difference += (f" One update alone: {us:.1f} µs of CPU, {share} % of a core at one a "
                       f"second (goal ≤ {LAUNCHER_CPU_GOAL} %: {met(share, LAUNCHER_CPU_GOAL)}).")
    return lines + ["", difference]


def engine_table(result):
    """bench_engine's builds; shown when the part ran, a build it did not find "not built"."""
    if "engine" not in result["settings"]["parts"]:
        return []
    fed = {s["build"]: s for s in result["samples"] if s["measure"] == "engine"}
    lines = ["", "Engine: bytes fed per second", "",
             "| Build | Bytes | Seconds | Bytes per second |", "|---|---|---|---|"]
    for build, name in ENGINE_BUILDS.items():
        if build not in fed:
            lines.append(row(name, "not built", "", ""))
            continue
        sample = fed[build]
        rate = sample["bytes_per_s"]
        lines.append(row(name, str(sample["bytes"]), f"{sample['seconds']:.4g}",
                         f"{rate:.0f} ({rate / MEGABYTE:.1f} MB/s)"))
    return lines


def web_table(result):
    """The paced dump through the web page beside brevin-cli's, and what the page costs
    to load."""
    runs = {s["who"]: s for s in result["samples"] if s["measure"] == "web"}
    if "page" not in runs or "cli" not in runs:
        return []
    page, cli = runs["page"], runs["cli"]
    size = page["size"]
    line = pure_line_seconds(blocks_for(size))
    lines = ["", f"Web page: a paced {size} MB dump through the page (headless Chromium, over the "
             f"bridge) and through brevin-cli, side by side, each from a simulator of its own. "
             f"Pure line time {line:.1f} s.", "",
             "| Receiver | Wall | × pure line time | Goal | Met | CPU | CPU × brevin-cli |",
             "|---|---|---|---|---|---|---|"]
    for name, sample, cpu_what in (("brevin-cli", cli, "process"), ("web page", page, "tab")):
        ratio = f"{sample['wall_s'] / line:.3f}"
        cpu = sample["cpu_s"]
        lines.append(row(name, f"{sample['wall_s']:.1f} s", ratio, f"≤ {WEB_WALL_GOAL}",
                         met(ratio, WEB_WALL_GOAL), f"{cpu:.2f} s ({cpu_what})",
                         f"{cpu / cli['cpu_s']:.2f}" if cli["cpu_s"] > 0 else "–"))
    lines += ["", f"Around the tab: its main thread busy {page['task_s']:.2f} s; every process of "
              f"the browser {page['browser_cpu_s']:.2f} s of CPU; the bridge, which stands in for "
              f"the browser's serial port, {page['bridge_cpu_s']:.2f} s."]
    loads = [s for s in result["samples"] if s["measure"] == "page_load"]
    if loads:
        load = loads[-1]
        ready = load["ready_ms"]
        lines += ["", f"Page load from a local server: the first view fetches {len(load['files'])} "
                  f"files, {load['bytes'] / 1024:.1f} KB, {load['gzip_bytes'] / 1024:.1f} KB "
                  f"gzip-compressed (the whole site {load['site_gzip_bytes'] / 1024:.1f} KB); "
                  f"ready in {', '.join(f'{ms} ms' for ms in ready)} in fresh contexts "
                  f"(median {median(ready)} ms)."]
    return lines


def report(result):
    main = dump_rows(result) + line_cpu_rows(result) + other_rows(result)
    lines = header(result)
    if main:
        lines += ["| Measurement | Receiver | Result | Goal | Met |", "|---|---|---|---|---|"]
        lines += main
    lines += line_rate_table(result) + pure_table(result) + launcher_table(result)
    lines += engine_table(result) + web_table(result)
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: python3 bench/report.py RESULT.json")
    try:
        with open(sys.argv[1], encoding="utf-8") as file:
            result = json.load(file)
    except (OSError, ValueError) as error:
        sys.exit(f"bench/report.py: cannot read the result file {sys.argv[1]}: {error}")
    if result.get("format") != FORMAT:
        sys.exit(f"bench/report.py: {sys.argv[1]} is not a brevin benchmark result")
    sys.stdout.write(report(result))


if __name__ == "__main__":
    main()
