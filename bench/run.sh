#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds brevin for speed in build-bench/, measures it against the simulated calculator and
# writes every sample, with the machine, its load and the commit, to one JSON result file;
# then prints that file's markdown tables (bench/report.py). Progress goes to stderr.
# Environment:
#   BENCH_PARTS (default all: dumps lines waiting unpack pure launcher) what to measure;
#   BENCH_RUNS (default 3) the runs of each whole dump;
#   BENCH_PACED_SECONDS (default 30) the length of each line-rate sample, and
#   BENCH_PACED_ROUNDS (default 3) how many each receiver gets on each line, interleaved;
#   BENCH_PATTERNS and BENCH_LINES (default all, empty for none) the delivery patterns and
#   lines to measure, by the names below; BENCH_DUMP_LIMIT (default 120) the seconds after
#   which a whole dump is stopped and costed by the blocks it got;
#   BENCH_RESULT (default build-bench/results/<UTC time>.json) the result file.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

all_parts='dumps lines waiting unpack pure launcher'
read -ra parts <<<"${BENCH_PARTS-$all_parts}"
paced_seconds=${BENCH_PACED_SECONDS:-30}
paced_rounds=${BENCH_PACED_ROUNDS:-3}
runs=${BENCH_RUNS:-3}
dump_limit=${BENCH_DUMP_LIMIT:-120}
waiting_seconds=10
warm_up=5
build='build-bench'
start_time=$(date +%s)
started=$(date -u -d "@$start_time" '+%Y-%m-%dT%H:%M:%SZ')
result=${BENCH_RESULT:-$build/results/$(date -u -d "@$start_time" '+%Y%m%dT%H%M%SZ').json}

# How the simulated calculator writes, with an instant line (bench/report.py names them).
read -ra patterns <<<"${BENCH_PATTERNS-joined apart junk split rough bytes}"
declare -A pattern_args=(
    [joined]="--delivery joined" [apart]="--delivery apart" [junk]="--delivery apart --junk 2"
    [split]="--delivery split" [rough]="--delivery split --junk 3 --corrupt-every 50"
    [bytes]="--delivery bytes")
# Lines at the real rate (960 bytes/s): a plain serial port, and USB adapters handing the
# bytes over in bursts every 1 ms and 16 ms (their latency timer). "busy" is the serial
# port again with every core kept busy by idle-priority spinners: on a virtual machine a
# wake-up after a few idle milliseconds costs several times what it costs on a core that
# never idles, and that, not the receiver, decides the CPU figure of an idle machine.
read -ra lines <<<"${BENCH_LINES-paced usb1 usb16 busy}"
declare -A line_args=([paced]="--paced" [usb1]="--delivery adapter:1"
    [usb16]="--delivery adapter:16" [busy]="--paced")
note() { echo "bench: $*" >&2; }
# known WHAT "NAMES" NAME...: fails on a name that is not among NAMES.
known() {
    local what=$1 names=" $2 " name
    shift 2
    for name; do [[ $names == *" $name "* ]] || { note "no $what is named $name"; exit 2; }; done
}
known part "$all_parts" "${parts[@]}"
known pattern "${!pattern_args[*]}" "${patterns[@]}"
known line "${!line_args[*]}" "${lines[@]}"
measuring() { [[ " ${parts[*]} " == *" $1 "* ]]; }

note "setting up and building (Release) in $build/"
scripts/setup.sh time libbenchmark-dev python3
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBREVIN_BENCH=ON >&2

sim=$build/tools/simulator/brevin-sim
cli=$build/src/cli/brevin-cli
gui=$build/bench/bench_gui_dump
baseline=$build/bench/bench_baseline
silent=$build/bench/bench_silent_pty
sleep_loop=$build/bench/bench_sleep_loop
unpack=$build/bench/bench_unpack
pure=$build/bench/bench_pure
launcher_cost=$build/bench/bench_launcher_cost
for program in "$sim" "$cli" "$gui" "$baseline" "$silent" "$sleep_loop" "$unpack" \
    "$launcher_cost"; do
    [[ -x $program ]] || { note "missing $program"; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

tmp=$(mktemp -d)
sim_pid='' receiver_pid='' bus_pid=''
spinner_pids=()
cleanup() {
    # Only what this script started, by its id.
    local pid
    for pid in "$receiver_pid" "$sim_pid" "$bus_pid" "${spinner_pids[@]}"; do
        [[ -n $pid ]] && kill -TERM "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# The result file's samples, one JSON object a line: record key=value... (numbers stay
# numbers, anything else becomes a string).
json_string() {
    local s=${1//\\/\\\\}
    s=${s//\"/\\\"}
    printf '"%s"' "${s//[$'\t\n\r']/ }"
}
record() {
    local pair value fields=()
    for pair in "$@"; do
        value=${pair#*=}
        [[ $value =~ ^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?$ ]] ||
            value=$(json_string "$value")
        fields+=("\"${pair%%=*}\": $value")
    done
    local IFS=,
    echo "    {${fields[*]}}" >>"$tmp/samples"
}
: >"$tmp/samples"
json_list() { local IFS=,; echo "[${*}]"; }
quoted_list() {
    local item out=()
    for item; do out+=("$(json_string "$item")"); done
    json_list "${out[@]}"
}

# Keeps every core busy at the lowest priority, so no core idles; anything else runs first.
start_spinners() {
    local core
    for ((core = 0; core < $(nproc); ++core)); do
        nice -n 19 bash -c 'while :; do :; done' &
        spinner_pids+=($!)
    done
}
stop_spinners() {
    kill -TERM "${spinner_pids[@]}" 2>/dev/null || true
    wait "${spinner_pids[@]}" 2>/dev/null || true
    spinner_pids=()
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
now_ns() { date +%s%N; }
blocks_for() { echo $((($1 * 1048576 + 6) / 7)); }
per() { awk -v a="$1" -v b="$2" -v scale="${3:-1}" 'BEGIN{printf "%.4f", b ? a * scale / b : 0}'; }

# Starts the far end of the line (a program that prints "PTY <device>" first); sets dev
# and sim_pid.
start_far_end() {
    # A fresh file: the last one's line must not be read before this one is made.
    rm -f "$tmp/sim.out"
    "$@" </dev/null >"$tmp/sim.out" 2>&1 &
    sim_pid=$!
    dev=$(wait_for_pty "$tmp/sim.out" "$sim_pid") || { note "$1 did not start"; exit 1; }
}
start_sim() {
    local size=$1
    shift
    start_far_end "$sim" --size "$size" "$@"
}
stop_sim() {
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}

# The receiving command for a dump of size MB into $tmp/out.rom.
receiver() {
    local who=$1 size=$2
    case $who in
    baseline) echo "$baseline $dev $size $tmp/out.tmp" ;;
    cli) echo "$cli --port $dev --size $size --output $tmp/out.rom --replace" ;;
    gui) echo "$gui --port $dev --size $size --output $tmp/out.rom" ;;
    esac
}

# Blocks the simulated calculator has accepted so far: it prints the count on SIGUSR1.
# (The work file grows only once a second, the receivers hold payloads that long.)
accepted_blocks() {
    local before count i
    before=$(grep -c '^ACCEPTED ' "$tmp/sim.out" || true)
    kill -USR1 "$sim_pid"
    for ((i = 0; i < 200; ++i)); do
        count=$(grep -c '^ACCEPTED ' "$tmp/sim.out" || true)
        ((count > before)) && break
        sleep 0.005
    done
    grep '^ACCEPTED ' "$tmp/sim.out" | tail -1 | cut -d' ' -f2
}

# A whole unpaced dump on a delivery pattern: wall time and CPU per block, peak memory; the
# image is checked. A dump still running after dump_limit seconds is stopped and costed by
# the blocks it got.
dump() {
    local who=$1 size=$2 pattern=$3 run=$4
    rm -f "$tmp/out.rom" "$tmp/out.tmp"
    # shellcheck disable=SC2086
    start_sim "$size" ${pattern_args[$pattern]}
    local start end status=0 blocks stopped=()
    start=$(now_ns)
    # shellcheck disable=SC2046
    /usr/bin/time -f '%U %S %M' -o "$tmp/time" timeout -s INT "$dump_limit" \
        $(receiver "$who" "$size") </dev/null >"$tmp/receiver.out" 2>&1 || status=$?
    end=$(now_ns)
    blocks=$(blocks_for "$size")
    if ((status == 124)); then
        blocks=$(accepted_blocks)
        stopped=(stopped_at="$blocks")
    elif ((status != 0)); then
        note "$who failed:"
        cat "$tmp/receiver.out" >&2
        exit 1
    fi
    stop_sim
    local made=$tmp/out.rom expected=$tmp/image$size
    [[ $who == baseline ]] && made=$tmp/out.tmp expected=$tmp/work$size
    ((status == 124)) || cmp -s "$made" "$expected" || {
        note "$who wrote a wrong file"
        exit 1
    }
    local user system rss wall cpu
    read -r user system rss < <(tail -1 "$tmp/time")
    wall=$(per $((end - start)) "$blocks" 1e-3)
    cpu=$(per "$(awk -v u="$user" -v s="$system" 'BEGIN{print u + s}')" "$blocks" 1e6)
    note "$who, $size MB, $pattern: $wall µs a block ($blocks blocks), CPU $cpu µs," \
        "peak RSS $rss KB"
    record measure=dump who="$who" size="$size" pattern="$pattern" run="$run" blocks="$blocks" \
        wall_us="$wall" cpu_us="$cpu" rss_kb="$rss" "${stopped[@]}"
}

# CPU time of a process (all its threads) in nanoseconds: schedstat, since the 10 ms ticks
# of /proc/PID/stat are too coarse for the differences sought.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
# Context switches of a process (all its threads), voluntary or not.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n + 0}'
}

# Runs a receiver against the far end already started for seconds after a warm-up, then
# ends it; sets cpu (percent of a core), blocks (per second) and per_block (context
# switches) for that span. Blocks are counted when the far end is the simulator (third
# argument "count"); further arguments go to the receiver.
sample() {
    local who=$1 seconds=$2 counting=${3:-}
    shift 3 || shift $#
    rm -f "$tmp/out.rom" "$tmp/out.tmp"
    local command
    command=$(receiver "$who" 2)
    [[ $who == gui ]] && command+=" --stop-after $((warm_up + seconds + 1))"
    # A background job of a script starts with SIGINT ignored; Ctrl-C must reach it.
    # shellcheck disable=SC2086
    env --default-signal=INT $command "$@" </dev/null >"$tmp/receiver.out" 2>&1 &
    receiver_pid=$!
    sleep "$warm_up"
    local c0 w0 s0 c1 w1 s1 b0=0 b1=0
    [[ -n $counting ]] && b0=$(accepted_blocks)
    c0=$(cpu_ns "$receiver_pid") w0=$(now_ns) s0=$(switches "$receiver_pid")
    sleep "$seconds"
    c1=$(cpu_ns "$receiver_pid") w1=$(now_ns) s1=$(switches "$receiver_pid")
    [[ -n $counting ]] && b1=$(accepted_blocks)
    # The windows end when their progress window closes; the others take SIGINT.
    [[ $who == gui ]] || kill -INT "$receiver_pid"
    wait "$receiver_pid" || true
    receiver_pid=
    cpu=$(per $((c1 - c0)) $((w1 - w0)) 100)
    blocks=$(per $((b1 - b0)) $((w1 - w0)) 1e9)
    per_block=$(per $((s1 - s0)) $((b1 - b0)))
}

dumps() {
    local run pattern who
    note "whole dumps with an instant calculator, $runs runs each"
    for ((run = 0; run < runs; ++run)); do
        for pattern in "${patterns[@]}"; do
            for who in baseline cli gui; do dump "$who" 1 "$pattern" "$run"; done
        done
        for who in baseline cli gui; do dump "$who" 2 joined "$run"; done
    done
}

# The floor under one wake a block, with the cores left alone or kept busy.
floor() {
    local condition=$1 round=$2 percent
    percent=$("$sleep_loop" "$paced_seconds" | awk '{print $2}')
    record measure=floor condition="$condition" round="$round" cpu_percent="$percent"
    note "one sleep a block and nothing else ($condition): $percent % CPU"
}

# The machine's load drifts over minutes: the receivers take turns.
line_rate() {
    local round line who
    note "line rate, $paced_rounds rounds of ${paced_seconds} s on each line"
    for ((round = 0; round < paced_rounds; ++round)); do
        for line in "${lines[@]}"; do
            [[ $line == busy ]] && start_spinners
            for who in baseline cli gui; do
                # shellcheck disable=SC2086
                start_sim 2 ${line_args[$line]}
                sample "$who" "$paced_seconds" count
                stop_sim
                record measure=line who="$who" line="$line" round="$round" cpu_percent="$cpu" \
                    blocks_per_s="$blocks" switches_per_block="$per_block"
                note "$who on $line: $cpu % CPU, $blocks blocks/s," \
                    "$per_block context switches a block"
            done
            [[ $line == busy ]] && floor busy "$round" && stop_spinners
        done
        floor idle "$round"
    done
}

# Waits for a calculator that never starts sending.
waiting() {
    local who
    note "waiting for a silent calculator, ${waiting_seconds} s each"
    for who in baseline cli gui; do
        start_far_end "$silent"
        sample "$who" "$waiting_seconds"
        stop_sim
        record measure=waiting who="$who" seconds="$waiting_seconds" cpu_percent="$cpu"
        note "$who waiting: $cpu % CPU"
    done
}

unpacking() {
    note "unpacking 2 MB"
    local start end how
    start=$(now_ns)
    "$cli" --from-work "$tmp/work2" --size 2 --output "$tmp/from-work.rom" >/dev/null 2>&1
    end=$(now_ns)
    cmp -s "$tmp/from-work.rom" "$tmp/image2" || {
        note "brevin-cli --from-work wrote a wrong image"
        exit 1
    }
    record measure=unpack how=cli seconds="$(per $((end - start)) 1 1e-9)"
    # bench_unpack times five unpacks and prints the fastest and the median.
    for how in headless windows; do
        local extra=()
        [[ $how == windows ]] && extra=(--windows)
        read -r _ _ fastest _ median < <("$unpack" --work "$tmp/work2" --size 2 \
            --output "$tmp/u.rom" "${extra[@]}")
        record measure=unpack how="$how" count=5 fastest_seconds="$fastest" seconds="$median"
        note "unpack $how: median $median s"
    done
}

pure_functions() {
    [[ -x $pure ]] || { note "bench_pure not built (no Google Benchmark)"; return 0; }
    note "pure functions"
    local name iterations cpu_time unit
    # CSV: name, iterations, real_time, cpu_time, time_unit, ...
    while IFS=, read -r name iterations _ cpu_time unit _; do
        record measure=pure name="${name//\"/}" iterations="$iterations" time="$cpu_time" \
            unit="$unit"
    done < <("$pure" --benchmark_format=csv --benchmark_min_time=0.2 2>/dev/null | grep '^"BM_')
}

# The windows at line rate with their task-bar updates on and off, in turns, on a private
# session bus; and one update's CPU alone.
launcher() {
    note "task-bar progress at line rate, $paced_rounds rounds of ${paced_seconds} s on and off"
    dbus-daemon --session --nofork --nopidfile --address="unix:tmpdir=$tmp" --print-address=1 \
        >"$tmp/bus" &
    bus_pid=$!
    for _ in $(seq 50); do [[ -s $tmp/bus ]] && break; sleep 0.1; done
    local round updates extra cost
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus")
    export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS=unix:path=$tmp/no-system-bus
    for ((round = 0; round < paced_rounds; ++round)); do
        for updates in on off; do
            extra=()
            [[ $updates == off ]] && extra=(--no-launcher)
            start_sim 2 --paced
            sample gui "$paced_seconds" "" "${extra[@]}"
            stop_sim
            record measure=launcher updates="$updates" round="$round" cpu_percent="$cpu"
            note "round $((round + 1)), task-bar updates $updates: $cpu % CPU"
        done
    done
    cost=$("$launcher_cost" | awk '/^update_us/ {print $2}')
    record measure=launcher_update cpu_us="$cost"
    unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
    kill -TERM "$bus_pid" 2>/dev/null || true
    wait "$bus_pid" 2>/dev/null || true
    bus_pid=
}

for size in 1 2; do
    start_sim "$size" --write-image "$tmp/image$size"
    stop_sim
    "$unpack" --write-work "$tmp/work$size" --size "$size"
done
measuring dumps && dumps
measuring lines && line_rate
measuring waiting && waiting
measuring unpack && unpacking
measuring pure && pure_functions
measuring launcher && launcher
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

commit=$(git rev-parse HEAD 2>/dev/null) || commit=unknown
tree=unknown
if [[ $commit != unknown ]]; then
    tree=clean
    [[ -z $(git status --porcelain --untracked-files=no) ]] || tree=modified
fi
cpu_model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo unknown)
mkdir -p "$(dirname "$result")"
cat >"$result" <<EOF
{
  "format": "brevin-bench 1",
  "started": "$started", "finished": "$(date -u '+%Y-%m-%dT%H:%M:%SZ')",
  "commit": $(json_string "$commit"), "tree": "$tree",
  "machine": {"cpu": $(json_string "$cpu_model"), "cores": $(nproc),
    "kernel": $(json_string "$(uname -r)"), "qt": $(json_string "$qt")},
  "load": {"start": [${load_before// /,}], "end": [${load_after// /,}]},
  "settings": {"parts": $(quoted_list "${parts[@]}"), "runs": $runs,
    "dump_limit_seconds": $dump_limit, "paced_seconds": $paced_seconds,
    "paced_rounds": $paced_rounds, "warm_up_seconds": $warm_up,
    "patterns": $(quoted_list "${patterns[@]}"), "lines": $(quoted_list "${lines[@]}")},
  "samples": [
$(sed '$!s/$/,/' "$tmp/samples")
  ]
}
EOF
note "results in $result"
python3 bench/report.py "$result"
