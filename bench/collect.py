#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures a built brevin against the simulated calculator and writes one result file.

Usage: python3 bench/collect.py [--check] BUILD_DIR   (bench/run.sh builds, then runs this)
--check only reads the environment's choices and fails on a name it does not know.

Every sample goes into the result file with the machine, its load and the commit; then
the file's tables are printed (bench/report.py). Progress goes to stderr. The environment
chooses what runs; bench/README.md lists the variables.
"""

import csv
import filecmp
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager
from dataclasses import dataclass
from datetime import datetime, timezone
from pathlib import Path

import report
from result_format import ENGINE_BUILDS, FORMAT, blocks_for, megabytes, pure_line_seconds

ALL_PARTS = "dumps lines waiting unpack pure launcher engine"
# Parts run only when named: a paced dump takes its whole line time (37 minutes for 1 MB).
OPTIONAL_PARTS = "web"
RECEIVERS = ("baseline", "cli", "gui")
# How the simulated calculator writes, with an instant line (bench/report.py names them).
PATTERN_ARGS = {
    "joined": ["--delivery", "joined"],
    "apart": ["--delivery", "apart"],
    "junk": ["--delivery", "apart", "--junk", "2"],
    "split": ["--delivery", "split"],
    "rough": ["--delivery", "split", "--junk", "3", "--corrupt-every", "50"],
    "bytes": ["--delivery", "bytes"],
}
# Lines at the real rate (960 bytes/s): a plain serial port, and USB adapters handing the
# bytes over in bursts every 1 ms and 16 ms (their latency timer). "busy" is the serial
# port again with every core kept busy by idle-priority spinners: on a virtual machine a
# wake-up after a few idle milliseconds costs several times what it costs on a core that
# never idles, and that, not the receiver, decides the CPU figure of an idle machine.
LINE_ARGS = {
    "paced": ["--paced"],
    "usb1": ["--delivery", "adapter:1"],
    "usb16": ["--delivery", "adapter:16"],
    "busy": ["--paced"],
}
WAITING_SECONDS = 10
# timeout's exit status when it stopped the command.
TIMED_OUT = 124
WARM_UP_SECONDS = 5
TIME_FORMAT = "%Y-%m-%dT%H:%M:%SZ"


class BenchError(Exception):
    """Ends the run with a message and an exit status."""

    def __init__(self, message, status=1):
        super().__init__(message)
        self.status = status


def note(text):
    print(f"bench: {text}", file=sys.stderr, flush=True)


@dataclass
class Settings:
    parts: list
    runs: int
    dump_limit: float
    paced_seconds: float
    paced_rounds: int
    patterns: list
    lines: list
    web_build: Path
    result: Path


def number(variable, default, kind=float):
    """A number from the environment: unset or empty is the default; whole ones stay int."""
    text = os.environ.get(variable) or default
    for parse in (int, kind):
        try:
            return parse(text)
        except ValueError:
            pass
    raise BenchError(f"{variable} is not a {'whole ' if kind is int else ''}number: {text}", 2)


def names(variable, default, known, what):
    """A list of names from the environment: unset is the default, empty is none."""
    chosen = os.environ.get(variable, default).split()
    for name in chosen:
        if name not in known:
            raise BenchError(f"no {what} is named {name}", 2)
    return chosen


def settings_from_environment(build, started):
    default_result = build / "results" / f"{started:%Y%m%dT%H%M%SZ}.json"
    return Settings(
        parts=names("BENCH_PARTS", ALL_PARTS, (ALL_PARTS + " " + OPTIONAL_PARTS).split(), "part"),
        runs=number("BENCH_RUNS", "3", int),
        dump_limit=number("BENCH_DUMP_LIMIT", "120"),
        paced_seconds=number("BENCH_PACED_SECONDS", "30"),
        paced_rounds=number("BENCH_PACED_ROUNDS", "3", int),
        patterns=names("BENCH_PATTERNS", " ".join(PATTERN_ARGS), PATTERN_ARGS, "pattern"),
        lines=names("BENCH_LINES", " ".join(LINE_ARGS), LINE_ARGS, "line"),
        web_build=Path(os.environ.get("BENCH_WEB_BUILD") or "build-web"),
        result=Path(os.environ.get("BENCH_RESULT") or default_result))


class Programs:
    """The programs of the build that the parts run."""

    def __init__(self, build):
        self.sim = build / "tools/simulator/brevin-sim"
        self.cli = build / "src/cli/brevin-cli"
        bench = build / "bench"
        self.gui = bench / "bench_gui_dump"
        self.baseline = bench / "bench_baseline"
        self.silent = bench / "bench_silent_pty"
        self.sleep_loop = bench / "bench_sleep_loop"
        self.unpack = bench / "bench_unpack"
        self.launcher_cost = bench / "bench_launcher_cost"
        self.sizes = bench / "bench_sizes"
        # Built only when Google Benchmark is found.
        self.pure = bench / "bench_pure"
        # Made by another change; measured when it is there.
        self.engine = bench / "bench_engine"

    def check(self):
        required = [self.sim, self.cli, self.gui, self.baseline, self.silent, self.sleep_loop,
                    self.unpack, self.launcher_cost, self.sizes]
        for program in required:
            if not os.access(program, os.X_OK):
                raise BenchError(f"missing {program}")


def output_of(command, **options):
    """The stdout of a command that must succeed; its stderr stays the caller's."""
    try:
        return subprocess.run([str(part) for part in command], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, text=True, check=True,
                              **options).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise BenchError(f"{command[0]} failed: {error}") from None


def started_process(command, log, **options):
    return subprocess.Popen([str(part) for part in command], stdin=subprocess.DEVNULL,
                            stdout=log, stderr=subprocess.STDOUT, **options)


def stop(process):
    if process.poll() is None:
        process.terminate()
    process.wait()


class FarEnd:
    """The far end of the line: a program that prints "PTY <device>" first."""

    def __init__(self, command, log_path):
        self.log_path = log_path
        with open(log_path, "w", encoding="utf-8") as log:
            self.process = started_process(command, log)
        self.device = self._wait_for_device(Path(command[0]).name)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        stop(self.process)

    def _lines(self, prefix):
        text = self.log_path.read_text(encoding="utf-8", errors="replace")
        return [line[len(prefix):] for line in text.splitlines() if line.startswith(prefix)]

    def _wait_for_device(self, name):
        for _ in range(100):
            devices = self._lines("PTY ")
            if devices:
                return devices[0]
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        stop(self.process)
        raise BenchError(f"{name} did not start")

    def accepted_blocks(self):
        """The blocks the simulator has accepted so far: it prints the count on SIGUSR1.

        The work files grow only once a second, as the receivers hold payloads that long.
        """
        before = len(self._lines("ACCEPTED "))
        self.process.send_signal(signal.SIGUSR1)
        for _ in range(200):
            counts = self._lines("ACCEPTED ")
            if len(counts) > before:
                break
            time.sleep(0.005)
        if not counts:
            raise BenchError("the simulator did not say how many blocks it accepted")
        return int(counts[-1].split()[0])


@contextmanager
def spinners():
    """Keeps every core busy at the lowest priority, so no core idles; anything else runs
    first."""
    processes = [subprocess.Popen(["nice", "-n", "19", "bash", "-c", "while :; do :; done"])
                 for _ in range(len(os.sched_getaffinity(0)))]
    try:
        yield
    finally:
        for process in processes:
            stop(process)


@contextmanager
def private_session_bus(directory):
    """A session bus of its own for the children, and no system bus."""
    address_file = directory / "bus"
    with open(address_file, "w", encoding="utf-8") as out:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                f"--address=unix:tmpdir={directory}", "--print-address=1"],
                               stdin=subprocess.DEVNULL, stdout=out)
    try:
        for _ in range(50):
            if address_file.stat().st_size:
                break
            time.sleep(0.1)
        else:
            raise BenchError("dbus-daemon did not say its address")
        address = address_file.read_text(encoding="utf-8").splitlines()[0]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={directory}/no-system-bus"
        yield
    finally:
        os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.environ.pop("DBUS_SYSTEM_BUS_ADDRESS", None)
        stop(bus)


def summed_over_threads(pid, pattern, value_of):
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/{pattern}"):
        try:
            total += value_of(Path(path).read_text(encoding="utf-8"))
        except (OSError, ValueError):
            pass  # a thread that ended between the listing and the read
    return total


def cpu_ns(pid):
    """CPU time of all a process's threads, from schedstat: the 10 ms ticks of
    /proc/PID/stat are too coarse for the differences sought."""
    return summed_over_threads(pid, "schedstat", lambda text: int(text.split()[0]))


def context_switches(pid):
    """Context switches of all a process's threads, voluntary or not."""
    def switches(text):
        return sum(int(line.split()[1]) for line in text.splitlines()
                   if "ctxt_switches" in line)
    return summed_over_threads(pid, "status", switches)


def per(amount, count, scale=1):
    return round(amount * scale / count, 4) if count else 0


@dataclass
class Timed:
    wall_ns: int
    cpu_seconds: float
    rss_kb: int
    status: int
    stopped: bool


def timed_run(command, limit, log, rss_file):
    """Runs a command to its end, with SIGINT after limit seconds: its wall time, CPU (from
    wait4) and peak memory.

    The peak comes from /usr/bin/time, a small process that forks the command: a child
    this process started would carry this process's own peak across exec.
    """
    wrapped = ["/usr/bin/time", "-f", "%M", "-o", rss_file, "timeout", "-s", "INT", limit,
               *command]
    start = time.monotonic_ns()
    process = started_process(wrapped, log)
    try:
        _, status, usage = os.wait4(process.pid, 0)
    except BaseException:
        stop(process)
        raise
    wall_ns = time.monotonic_ns() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    rss_kb = int(Path(rss_file).read_text(encoding="utf-8").split()[-1])
    return Timed(wall_ns, usage.ru_utime + usage.ru_stime, rss_kb, process.returncode,
                 process.returncode == TIMED_OUT)


class Collector:
    def __init__(self, settings, programs, sizes, work):
        self.settings = settings
        self.programs = programs
        self.sizes = sizes
        self.smallest = min(sizes, key=lambda size: size["bytes"])
        self.largest = max(sizes, key=lambda size: size["bytes"])
        self.work = work
        self.samples = []

    def record(self, **fields):
        self.samples.append(fields)

    def file(self, name):
        return self.work / name

    def image(self, size):
        return self.file(f"image{size['word']}")

    def work_file(self, size):
        return self.file(f"work{size['word']}")

    def simulator(self, size, *options):
        return FarEnd([self.programs.sim, "--size", size["word"], *options],
                      self.file("sim.out"))

    def prepare_images(self):
        """The simulator's image and its work file of every size, to check against."""
        for size in self.sizes:
            with self.simulator(size, "--write-image", self.image(size)):
                pass
            output_of([self.programs.unpack, "--write-work", self.work_file(size),
                       "--size", size["word"]])

    def receiver(self, who, size, device):
        """The command that dumps a size from the device into out.rom (out.tmp)."""
        programs, word = self.programs, size["word"]
        return {
            "baseline": [programs.baseline, device, word, self.file("out.tmp")],
            "cli": [programs.cli, "--port", device, "--size", word,
                    "--output", self.file("out.rom"), "--replace"],
            "gui": [programs.gui, "--port", device, "--size", word,
                    "--output", self.file("out.rom")],
        }[who]

    def fresh_output(self):
        for name in ("out.rom", "out.tmp"):
            self.file(name).unlink(missing_ok=True)

    def dump(self, who, size, pattern, run):
        """A whole unpaced dump on a delivery pattern: wall time and CPU per block, peak
        memory; the image is checked. A dump still running after the limit is stopped and
        costed by the blocks it got."""
        self.fresh_output()
        with self.simulator(size, *PATTERN_ARGS[pattern]) as sim:
            with open(self.file("receiver.out"), "w", encoding="utf-8") as log:
                timed = timed_run(self.receiver(who, size, sim.device),
                                  self.settings.dump_limit, log, self.file("time"))
            blocks = sim.accepted_blocks() if timed.stopped else blocks_for(megabytes(size))
        if not timed.stopped:
            self.check_dump(who, size, timed.status)
        wall = per(timed.wall_ns, blocks, 1e-3)
        cpu = per(timed.cpu_seconds, blocks, 1e6)
        mb = megabytes(size)
        note(f"{who}, {mb} MB, {pattern}: {wall} µs a block ({blocks} blocks), CPU {cpu} µs, "
             f"peak RSS {timed.rss_kb} KB")
        stopped = {"stopped_at": blocks} if timed.stopped else {}
        self.record(measure="dump", who=who, size=mb, pattern=pattern, run=run, blocks=blocks,
                    wall_us=wall, cpu_us=cpu, rss_kb=timed.rss_kb, **stopped)

    def check_dump(self, who, size, status):
        if status != 0:
            log = self.file("receiver.out").read_text(encoding="utf-8", errors="replace")
            raise BenchError(f"{who} failed:\n{log}")
        made, expected = self.file("out.rom"), self.image(size)
        if who == "baseline":
            made, expected = self.file("out.tmp"), self.work_file(size)
        if not filecmp.cmp(made, expected, shallow=False):
            raise BenchError(f"{who} wrote a wrong file")

    def sample(self, who, far_end, seconds, extra=(), counting=False):
        """Runs a receiver against the far end for seconds after a warm-up, then ends it:
        its CPU (percent of a core), blocks per second and context switches per block over
        that span."""
        self.fresh_output()
        command = self.receiver(who, self.largest, far_end.device) + list(extra)
        if who == "gui":
            command += ["--stop-after", str(WARM_UP_SECONDS + seconds + 1)]
        with open(self.file("receiver.out"), "w", encoding="utf-8") as log:
            process = started_process(command, log)
        try:
            time.sleep(WARM_UP_SECONDS)
            b0 = far_end.accepted_blocks() if counting else 0
            c0, w0, s0 = cpu_ns(process.pid), time.monotonic_ns(), context_switches(process.pid)
            time.sleep(seconds)
            c1, w1, s1 = cpu_ns(process.pid), time.monotonic_ns(), context_switches(process.pid)
            b1 = far_end.accepted_blocks() if counting else 0
            # The windows end when their progress window closes; the others take SIGINT.
            if who != "gui":
                process.send_signal(signal.SIGINT)
            process.wait()
        finally:
            stop(process)
        return per(c1 - c0, w1 - w0, 100), per(b1 - b0, w1 - w0, 1e9), per(s1 - s0, b1 - b0)

    def dumps(self):
        settings = self.settings
        note(f"whole dumps with an instant calculator, {settings.runs} runs each")
        for run in range(settings.runs):
            for pattern in settings.patterns:
                for who in RECEIVERS:
                    self.dump(who, self.smallest, pattern, run)
            for who in RECEIVERS:
                self.dump(who, self.largest, "joined", run)

    def floor(self, condition, round_):
        """The floor under one wake a block, with the cores left alone or kept busy."""
        words = output_of([self.programs.sleep_loop, self.settings.paced_seconds]).split()
        percent = float(words[1])
        self.record(measure="floor", condition=condition, round=round_, cpu_percent=percent)
        note(f"one sleep a block and nothing else ({condition}): {percent} % CPU")

    def line_rate(self):
        """The machine's load drifts over minutes: the receivers take turns."""
        settings = self.settings
        note(f"line rate, {settings.paced_rounds} rounds of {settings.paced_seconds} s "
             "on each line")
        for round_ in range(settings.paced_rounds):
            for line in settings.lines:
                if line == "busy":
                    with spinners():
                        self.line_round(line, round_)
                        self.floor("busy", round_)
                else:
                    self.line_round(line, round_)
            self.floor("idle", round_)

    def line_round(self, line, round_):
        for who in RECEIVERS:
            with self.simulator(self.largest, *LINE_ARGS[line]) as sim:
                cpu, blocks, switches = self.sample(who, sim, self.settings.paced_seconds,
                                                    counting=True)
            self.record(measure="line", who=who, line=line, round=round_, cpu_percent=cpu,
                        blocks_per_s=blocks, switches_per_block=switches)
            note(f"{who} on {line}: {cpu} % CPU, {blocks} blocks/s, "
                 f"{switches} context switches a block")

    def waiting(self):
        """Waits for a calculator that never starts sending."""
        note(f"waiting for a silent calculator, {WAITING_SECONDS} s each")
        for who in RECEIVERS:
            with FarEnd([self.programs.silent], self.file("sim.out")) as silent:
                cpu, _, _ = self.sample(who, silent, WAITING_SECONDS)
            self.record(measure="waiting", who=who, seconds=WAITING_SECONDS, cpu_percent=cpu)
            note(f"{who} waiting: {cpu} % CPU")

    def unpacking(self):
        size = self.largest
        mb = megabytes(size)
        note(f"unpacking {mb} MB")
        start = time.monotonic_ns()
        output_of([self.programs.cli, "--from-work", self.work_file(size), "--size",
                   size["word"], "--output", self.file("from-work.rom")],
                  stderr=subprocess.DEVNULL)
        seconds = per(time.monotonic_ns() - start, 1, 1e-9)
        if not filecmp.cmp(self.file("from-work.rom"), self.image(size), shallow=False):
            raise BenchError("brevin-cli --from-work wrote a wrong image")
        self.record(measure="unpack", how="cli", seconds=seconds)
        # bench_unpack times five unpacks and prints the fastest and the median.
        for how, extra in (("headless", []), ("windows", ["--windows"])):
            words = output_of([self.programs.unpack, "--work", self.work_file(size), "--size",
                               size["word"], "--output", self.file("u.rom"), *extra]).split()
            fastest, median = float(words[2]), float(words[4])
            self.record(measure="unpack", how=how, count=5, fastest_seconds=fastest,
                        seconds=median)
            note(f"unpack {how}: median {median} s")

    def pure_functions(self):
        if not os.access(self.programs.pure, os.X_OK):
            note("bench_pure not built (no Google Benchmark)")
            return
        note("pure functions")
        text = output_of([self.programs.pure, "--benchmark_format=csv",
                          "--benchmark_min_time=0.2"], stderr=subprocess.DEVNULL)
        # CSV: name, iterations, real_time, cpu_time, time_unit, ...
        for fields in csv.reader(line for line in text.splitlines() if line.startswith('"BM_')):
            name, iterations, _, cpu_time, unit = fields[:5]
            self.record(measure="pure", name=name, iterations=int(iterations),
                        time=float(cpu_time), unit=unit)

    def launcher(self):
        """The windows at line rate with their task-bar updates on and off, in turns, on a
        private session bus; and one update's CPU alone."""
        settings = self.settings
        note(f"task-bar progress at line rate, {settings.paced_rounds} rounds of "
             f"{settings.paced_seconds} s on and off")
        with private_session_bus(self.work):
            for round_ in range(settings.paced_rounds):
                for updates, extra in (("on", []), ("off", ["--no-launcher"])):
                    with self.simulator(self.largest, "--paced") as sim:
                        cpu, _, _ = self.sample("gui", sim, settings.paced_seconds, extra)
                    self.record(measure="launcher", updates=updates, round=round_,
                                cpu_percent=cpu)
                    note(f"round {round_ + 1}, task-bar updates {updates}: {cpu} % CPU")
            lines = output_of([self.programs.launcher_cost]).splitlines()
        cost = next(float(line.split()[1]) for line in lines if line.startswith("update_us"))
        self.record(measure="launcher_update", cpu_us=cost)

    def engine_commands(self):
        """bench_engine's builds that are there to run; a missing one is not measured."""
        commands = {}
        if self.programs.engine.exists():
            commands["native"] = [self.programs.engine]
        script = self.settings.web_build / "bench_engine.js"
        if script.exists():
            if shutil.which("node"):
                commands["wasm"] = ["node", script]
            else:
                note(f"{script} is there but node is not; the WebAssembly build is not run")
        return commands

    def engine(self):
        """Bytes fed to the dump engine per second, natively and as WebAssembly; each build
        prints one JSON line {"name": "engine", "bytes": N, "seconds": S}."""
        for build, command in self.engine_commands().items():
            lines = output_of(command).splitlines()
            try:
                fed = json.loads(lines[-1])
                ok = fed["name"] == "engine" and fed["bytes"] > 0 and fed["seconds"] > 0
            except (IndexError, ValueError, KeyError, TypeError):
                ok = False
            if not ok:
                raise BenchError(f"{command[-1]} did not print its JSON line: {lines}")
            rate = round(fed["bytes"] / fed["seconds"], 1)
            self.record(measure="engine", build=build, bytes=fed["bytes"],
                        seconds=fed["seconds"], bytes_per_s=rate)
            note(f"engine, {ENGINE_BUILDS[build]}: {rate} bytes/s")

    def web(self):
        """A paced dump of the smallest size through the web page (over the bridge) and the
        same dump through brevin-cli, side by side, each from a simulator of its own; and
        what the page costs to load. bench/web_dump.mjs drives the page."""
        size = self.smallest
        mb = megabytes(size)
        site = self.settings.web_build / "site"
        if not (site / "index.html").exists():
            raise BenchError(f"no web page in {site}: scripts/build-web.sh builds it")
        line_seconds = pure_line_seconds(blocks_for(mb))
        note(f"a paced {mb} MB dump through the web page and through brevin-cli, side by "
             f"side: about {line_seconds / 60:.0f} minutes")
        self.fresh_output()
        row = self.sizes.index(size)
        script = Path(__file__).resolve().parent / "web_dump.mjs"
        paced = [self.programs.sim, "--size", size["word"], "--paced"]
        with FarEnd(paced, self.file("sim-web.out")) as for_page, \
                FarEnd(paced, self.file("sim-cli.out")) as for_cli:
            with open(self.file("web.out"), "w", encoding="utf-8") as log:
                page = subprocess.Popen(["node", script, site, for_page.device, str(row),
                                         self.image(size)], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=log, text=True)
                try:
                    with open(self.file("receiver.out"), "w", encoding="utf-8") as cli_log:
                        cli = timed_run(self.receiver("cli", size, for_cli.device),
                                        2 * line_seconds, cli_log, self.file("time"))
                    printed, _ = page.communicate()
                finally:
                    stop(page)
        self.check_dump("cli", size, cli.status)
        if page.returncode != 0:
            log = self.file("web.out").read_text(encoding="utf-8", errors="replace")
            raise BenchError(f"the web page's dump failed:\n{log}")
        fed = json.loads(printed.splitlines()[-1])
        cli_wall = round(cli.wall_ns / 1e9, 4)
        self.record(measure="web", who="cli", size=mb, wall_s=cli_wall,
                    cpu_s=round(cli.cpu_seconds, 4), rss_kb=cli.rss_kb)
        self.record(measure="web", who="page", size=mb, wall_s=fed["wall_s"],
                    cpu_s=fed["tab_cpu_s"], task_s=fed["tab_task_s"],
                    browser_cpu_s=fed["browser_cpu_s"], bridge_cpu_s=fed["bridge_cpu_s"])
        self.record(measure="page_load", ready_ms=fed["ready_ms"],
                    files=fed["first_view_files"], bytes=fed["first_view_bytes"],
                    gzip_bytes=fed["first_view_gzip_bytes"],
                    site_gzip_bytes=fed["site_gzip_bytes"])
        note(f"paced {mb} MB: brevin-cli {cli_wall} s, CPU {cli.cpu_seconds:.2f} s; the page "
             f"{fed['wall_s']} s, tab CPU {fed['tab_cpu_s']} s (line time {line_seconds:.1f} s)")

    def run(self):
        parts = self.settings.parts
        if {"dumps", "unpack", "web"} & set(parts):
            self.prepare_images()
        measurements = {"dumps": self.dumps, "lines": self.line_rate, "waiting": self.waiting,
                        "unpack": self.unpacking, "pure": self.pure_functions,
                        "launcher": self.launcher, "engine": self.engine, "web": self.web}
        for part, measure in measurements.items():
            if part in parts:
                measure()


def quiet_output(*command):
    """The stdout of a command, or None when it cannot say."""
    try:
        return subprocess.run(command, capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def commit_and_tree():
    commit = quiet_output("git", "rev-parse", "HEAD")
    if commit is None:
        return "unknown", "unknown"
    changes = quiet_output("git", "status", "--porcelain", "--untracked-files=no")
    return commit, "modified" if changes else "clean"


def cpu_model():
    for line in Path("/proc/cpuinfo").read_text(encoding="utf-8").splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def qt_version():
    return quiet_output("dpkg-query", "-W", "-f=${Version}", "qt6-base-dev") or "unknown"


def machine():
    return {"cpu": cpu_model(), "cores": len(os.sched_getaffinity(0)),
            "kernel": os.uname().release, "qt": qt_version()}


def load_average():
    return [round(value, 2) for value in os.getloadavg()]


def result_text(result):
    """The result file: one field a line, and one sample a line."""
    def dumped(value):
        return json.dumps(value, ensure_ascii=False)

    fields = [f"  {dumped(key)}: {dumped(value)}" for key, value in result.items()
              if key != "samples"]
    samples = ",\n".join(f"    {dumped(sample)}" for sample in result["samples"])
    return "{\n" + ",\n".join(fields) + f',\n  "samples": [\n{samples}\n  ]\n}}\n'


def utc(moment):
    return moment.strftime(TIME_FORMAT)


def collect(build):
    started = datetime.now(timezone.utc)
    settings = settings_from_environment(build, started)
    programs = Programs(build)
    programs.check()
    sizes = json.loads(output_of([programs.sizes]))
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    load_before = load_average()
    with tempfile.TemporaryDirectory() as work:
        collector = Collector(settings, programs, sizes, Path(work))
        collector.run()
    load_after = load_average()
    commit, tree = commit_and_tree()
    result = {
        "format": FORMAT, "started": utc(started), "finished": utc(datetime.now(timezone.utc)),
        "commit": commit, "tree": tree, "machine": machine(),
        "load": {"start": load_before, "end": load_after},
        "settings": {"parts": settings.parts, "runs": settings.runs,
                     "dump_limit_seconds": settings.dump_limit,
                     "paced_seconds": settings.paced_seconds,
                     "paced_rounds": settings.paced_rounds,
                     "warm_up_seconds": WARM_UP_SECONDS, "patterns": settings.patterns,
                     "lines": settings.lines, "web_build": str(settings.web_build)},
        "sizes": sizes,
        "samples": collector.samples,
    }
    settings.result.parent.mkdir(parents=True, exist_ok=True)
    settings.result.write_text(result_text(result), encoding="utf-8")
    note(f"results in {settings.result}")
    sys.stdout.write(report.report(result))


def end_on_terminate(*_):
    raise SystemExit(143)


def main():
    arguments = sys.argv[1:]
    checking = arguments[:1] == ["--check"]
    if len(arguments) != 1 + checking:
        sys.exit("usage: python3 bench/collect.py [--check] BUILD_DIR")
    # Started in the background, a script has SIGINT ignored, and its children would too;
    # handled here, it is theirs again. SIGTERM ends the run with everything it started.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, end_on_terminate)
    try:
        if checking:
            settings_from_environment(Path(arguments[-1]), datetime.now(timezone.utc))
        else:
            collect(Path(arguments[-1]))
    except BenchError as error:
        note(str(error))
        sys.exit(error.status)


if __name__ == "__main__":
    main()
