#!/usr/bin/env bash
# Builds brevin for speed in build-bench/ and measures it against the simulated calculator:
# cost per block on every delivery pattern, the line rate with and without a USB adapter's
# latency, CPU at line rate and while waiting, unpacking, peak memory. Prints markdown
# tables on stdout; progress goes to stderr.
# Environment: BENCH_PACED_SECONDS (default 30) is the length of each line-rate sample,
# BENCH_PACED_ROUNDS (default 3) how many samples each receiver gets on each line,
# interleaved, of which the median counts; BENCH_RUNS (default 3) the runs of each whole
# dump, each against the baseline run beside it, of which the median ratio counts;
# BENCH_PATTERNS and BENCH_LINES (default all, empty for none) the delivery patterns and
# lines to measure, by the names below.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

paced_seconds=${BENCH_PACED_SECONDS:-30}
paced_rounds=${BENCH_PACED_ROUNDS:-3}
runs=${BENCH_RUNS:-3}
dump_limit=${BENCH_DUMP_LIMIT:-120}

# How the simulated calculator writes, with an instant line: the simulator's options and
# what the table calls them.
read -ra patterns <<<"${BENCH_PATTERNS-joined apart junk split rough bytes}"
declare -A pattern_args=(
    [joined]="--delivery joined" [apart]="--delivery apart" [junk]="--delivery apart --junk 2"
    [split]="--delivery split" [rough]="--delivery split --junk 3 --corrupt-every 50"
    [bytes]="--delivery bytes")
declare -A pattern_names=(
    [joined]="reply and next block in one write"
    [apart]="reply and block in writes of their own"
    [junk]="2 junk bytes in a write of their own before each header, reply apart"
    [split]="reply apart, block cut into 2–4 writes at random points"
    [rough]="split as above, 3 junk bytes before each header, every 50th block corrupted once"
    [bytes]="a write per byte")
# Lines at the real rate (960 bytes/s): a plain serial port, and USB adapters handing the
# bytes over in bursts every 1 ms and 16 ms (their latency timer). "busy" is the serial
# port again with every core kept busy by idle-priority spinners: on a virtual machine a
# wake-up after a few idle milliseconds costs several times what it costs on a core that
# never idles, and that, not the receiver, decides the CPU figure of an idle machine.
read -ra lines <<<"${BENCH_LINES-paced usb1 usb16 busy}"
declare -A line_args=([paced]="--paced" [usb1]="--delivery adapter:1" [usb16]="--delivery adapter:16"
    [busy]="--paced")
declare -A line_names=([paced]="serial port, each byte as it comes"
    [usb1]="USB adapter, 1 ms latency" [usb16]="USB adapter, 16 ms latency"
    [busy]="serial port, every core kept busy by idle-priority spinners")
waiting_seconds=10
warm_up=5
build='build-bench'

note() { echo "bench: $*" >&2; }

note "setting up and building (Release) in $build/"
scripts/setup.sh time libbenchmark-dev
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBREVIN_BENCH=ON >&2

sim=$build/tools/simulator/brevin-sim
cli=$build/src/cli/brevin-cli
gui=$build/bench/bench_gui_dump
baseline=$build/bench/bench_baseline
silent=$build/bench/bench_silent_pty
sleep_loop=$build/bench/bench_sleep_loop
unpack=$build/bench/bench_unpack
pure=$build/bench/bench_pure
for program in "$sim" "$cli" "$gui" "$baseline" "$silent" "$sleep_loop" "$unpack"; do
    [[ -x $program ]] || { note "missing $program"; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

tmp=$(mktemp -d)
sim_pid=
receiver_pid=
spinner_pids=()
cleanup() {
    # Only what this script started, by its id.
    [[ -n $receiver_pid ]] && kill -TERM "$receiver_pid" 2>/dev/null
    [[ -n $sim_pid ]] && kill -TERM "$sim_pid" 2>/dev/null
    ((${#spinner_pids[@]} == 0)) || kill -TERM "${spinner_pids[@]}" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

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

declare -A cpu_us rss_kb cut_short run_wall_us
# A whole unpaced dump on a delivery pattern; keeps the time per block of every run and
# the shortest, and the largest peak memory, checks the image. A dump still running after
# dump_limit seconds is stopped and costed by the blocks it got.
dump() {
    local who=$1 size=$2 pattern=$3
    rm -f "$tmp/out.rom" "$tmp/out.tmp"
    # shellcheck disable=SC2086
    start_sim "$size" ${pattern_args[$pattern]}
    local start end status=0
    start=$(now_ns)
    # shellcheck disable=SC2046
    /usr/bin/time -f '%U %S %M' -o "$tmp/time" timeout -s INT "$dump_limit" \
        $(receiver "$who" "$size") </dev/null >"$tmp/receiver.out" 2>&1 || status=$?
    end=$(now_ns)
    local blocks key=$who.$size.$pattern
    blocks=$(blocks_for "$size")
    if ((status == 124)); then
        blocks=$(accepted_blocks)
        cut_short[$key]=$blocks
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
    local wall cpu rss
    wall=$(awk -v ns=$((end - start)) -v n="$blocks" 'BEGIN{printf "%.1f", ns / 1e3 / n}')
    cpu=$(tail -1 "$tmp/time" | awk -v n="$blocks" '{printf "%.1f", ($1 + $2) * 1e6 / n}')
    rss=$(tail -1 "$tmp/time" | awk '{print $3}')
    note "$who, $size MB, $pattern: $wall µs a block ($blocks blocks), CPU $cpu µs," \
        "peak RSS $rss KB"
    run_wall_us[$key]+="$wall "
    cpu_us[$key]=$(awk -v a="$cpu" -v b="${cpu_us[$key]:-$cpu}" 'BEGIN{print (a < b) ? a : b}')
    rss_kb[$who.$size]=$((rss > ${rss_kb[$who.$size]:-0} ? rss : ${rss_kb[$who.$size]:-0}))
}

# CPU time of a process (all its threads) in nanoseconds.
cpu_ns() {
    local total=0 ns task
    for task in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$task" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}
# Context switches of a process (all its threads), voluntary or not.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n + 0}'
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

declare -A cpu_samples block_samples switch_samples
# Runs a receiver against the far end already started for seconds after a warm-up, then
# interrupts it; sets cpu, blocks (per second) and per_block (context switches) for that
# span. Blocks are counted when the far end is the simulator (third argument "count").
sample() {
    local who=$1 seconds=$2 counting=${3:-}
    rm -f "$tmp/out.rom" "$tmp/out.tmp"
    local command
    command=$(receiver "$who" 2)
    [[ $who == gui ]] && command+=" --stop-after $((warm_up + seconds + 1))"
    # A background job of a script starts with SIGINT ignored; Ctrl-C must reach it.
    # shellcheck disable=SC2086
    env --default-signal=INT $command </dev/null >"$tmp/receiver.out" 2>&1 &
    receiver_pid=$!
    sleep "$warm_up"
    local c0 w0 b0 s0 c1 w1 b1 s1
    local b0=0 b1=0
    [[ -n $counting ]] && b0=$(accepted_blocks)
    c0=$(cpu_ns "$receiver_pid") w0=$(now_ns) s0=$(switches "$receiver_pid")
    sleep "$seconds"
    c1=$(cpu_ns "$receiver_pid") w1=$(now_ns) s1=$(switches "$receiver_pid")
    [[ -n $counting ]] && b1=$(accepted_blocks)
    if [[ $who == gui ]]; then
        wait "$receiver_pid" || true # the progress window is closed, ending the program
    else
        kill -INT "$receiver_pid"
        wait "$receiver_pid" || true
    fi
    receiver_pid=
    cpu=$(awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) 'BEGIN{printf "%.2f", 100 * c / w}')
    blocks=$(awk -v b=$((b1 - b0)) -v w=$((w1 - w0)) 'BEGIN{printf "%.1f", b / (w / 1e9)}')
    per_block=$(awk -v s=$((s1 - s0)) -v b=$((b1 - b0)) 'BEGIN{printf "%.2f", b ? s / b : 0}')
}

# The median of numbers given as arguments (the lower middle one of an even count); the smallest of a list in one argument.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
fastest() { tr ' ' '\n' <<<"$1" | grep . | sort -g | head -1; }

# Receives at the real line rate.
at_line_rate() {
    local who=$1 line=$2
    # shellcheck disable=SC2086
    start_sim 2 ${line_args[$line]}
    sample "$who" "$paced_seconds" count
    stop_sim
    cpu_samples[$who.$line]+="$cpu "
    block_samples[$who.$line]+="$blocks "
    switch_samples[$who.$line]+="$per_block "
    note "$who on $line: $cpu % CPU, $blocks blocks/s, $per_block context switches a block"
}

declare -A waiting_percent
# Waits for a calculator that never starts sending.
waiting() {
    local who=$1
    start_far_end "$silent"
    sample "$who" "$waiting_seconds"
    stop_sim
    waiting_percent[$who]=$cpu
    note "$who waiting: $cpu % CPU"
}

for size in 1 2; do
    start_sim "$size" --write-image "$tmp/image$size"
    stop_sim
    "$unpack" --write-work "$tmp/work$size" --size "$size"
done

note "whole dumps with an instant calculator, $runs runs each"
for ((run = 0; run < runs; ++run)); do
    for pattern in "${patterns[@]}"; do
        for who in baseline cli gui; do
            dump "$who" 1 "$pattern"
        done
    done
    for who in baseline cli gui; do
        dump "$who" 2 joined
    done
done

# The machine's load drifts over minutes: the receivers take turns, and each one's median
# counts.
note "line rate, $paced_rounds rounds of ${paced_seconds} s on each line"
declare -A floor_samples
# The floor under one wake a block, with the cores left alone or kept busy.
floor() {
    local condition=$1 percent
    percent=$("$sleep_loop" "$paced_seconds" | awk '{print $2}')
    floor_samples[$condition]+="$percent "
    note "one sleep a block and nothing else ($condition): $percent % CPU"
}
for ((round = 0; round < paced_rounds; ++round)); do
    for line in "${lines[@]}"; do
        [[ $line == busy ]] && start_spinners
        for who in baseline cli gui; do
            at_line_rate "$who" "$line"
        done
        [[ $line == busy ]] && floor busy && stop_spinners
    done
    floor idle
done

note "waiting for a silent calculator, ${waiting_seconds} s each"
for who in baseline cli gui; do
    waiting "$who"
done

note "unpacking 2 MB"
start=$(now_ns)
"$cli" --from-work "$tmp/work2" --size 2 --output "$tmp/from-work.rom" >/dev/null 2>&1
end=$(now_ns)
cmp -s "$tmp/from-work.rom" "$tmp/image2" || {
    note "brevin-cli --from-work wrote a wrong image"
    exit 1
}
unpack_cli=$(awk -v ns=$((end - start)) 'BEGIN{printf "%.3f", ns / 1e9}')
unpack_headless=$("$unpack" --work "$tmp/work2" --size 2 --output "$tmp/u.rom" | awk '{print $5}')
unpack_windows=$("$unpack" --work "$tmp/work2" --size 2 --output "$tmp/u.rom" --windows |
    awk '{print $5}')
note "unpack: cli ${unpack_cli} s, in-process ${unpack_headless} s, windows ${unpack_windows} s"

pure_rows=
if [[ -x $pure ]]; then
    note "pure functions"
    pure_rows=$("$pure" --benchmark_format=csv --benchmark_min_time=0.2 2>/dev/null |
        awk -F, '/^"BM_/ {gsub(/"/, "", $1); printf "| %s | %.1f %s |\n", $1, $4, $5}')
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Table.
# "1 run", "3 runs".
counted() { if (($1 == 1)); then echo "$1 $2"; else echo "$1 ${2}s"; fi; }
met() { awk -v v="$1" -v goal="$2" 'BEGIN{print (v <= goal) ? "yes" : "**no**"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }
mb() { awk -v kb="$1" 'BEGIN{printf "%.1f", kb / 1024}'; }

echo "brevin benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), kernel $(uname -r);" \
    "load average $load_before before, $load_after after"
echo
echo "| Measurement | Receiver | Result | Goal | Met |"
echo "|---|---|---|---|---|"
declare -A names=([baseline]="baseline (C, poll)" [cli]="brevin-cli" [gui]="windows (offscreen)")
# The ratios of two lists of numbers, pair by pair.
ratios() {
    local -a a b
    read -ra a <<<"$1"
    read -ra b <<<"$2"
    local i
    for ((i = 0; i < ${#a[@]}; ++i)); do
        printf '%s ' "$(ratio "${a[i]}" "${b[i]}")"
    done
}
# One row per receiver of a whole dump on a pattern, against the baseline on that pattern.
# The load drifts from minute to minute: each run's receivers follow each other, so the
# ratio of a run is fair, and the median of the runs' ratios counts.
dump_rows() {
    local size=$1 pattern=$2 who key what r all
    for who in baseline cli gui; do
        key=$who.$size.$pattern
        what="Per block, whole $size MB dump ($(blocks_for "$size") blocks), instant calculator,"
        what+=" ${pattern_names[$pattern]}, $(counted "$runs" run) | ${names[$who]}"
        [[ -n ${cut_short[$key]:-} ]] &&
            what+=" (stopped after $dump_limit s at ${cut_short[$key]} blocks)"
        if [[ $who == baseline ]]; then
            echo "| $what | fastest $(fastest "${run_wall_us[$key]}") µs; CPU ${cpu_us[$key]} µs | | |"
        else
            all=$(ratios "${run_wall_us[$key]}" "${run_wall_us[baseline.$size.$pattern]}")
            # shellcheck disable=SC2086
            r=$(median $all)
            all=${all% }
            echo "| $what | ${r} × baseline (lower median of the runs' ratios: ${all// /, });" \
                "fastest $(fastest "${run_wall_us[$key]}") µs; CPU ${cpu_us[$key]} µs |" \
                "≤ 1.5 × baseline | $(met "$r" 1.5) |"
        fi
    done
}
for pattern in "${patterns[@]}"; do
    dump_rows 1 "$pattern"
done
dump_rows 2 joined
for line in "${lines[@]}"; do
    for who in baseline cli gui; do
        # shellcheck disable=SC2086
        cpu=$(median ${cpu_samples[$who.$line]}) blocks=$(median ${block_samples[$who.$line]})
        # shellcheck disable=SC2086
        per_block=$(median ${switch_samples[$who.$line]})
        samples=${cpu_samples[$who.$line]% }
        goal="≤ 1 %"
        verdict=$(met "$cpu" 1)
        [[ $who == baseline ]] && goal='' verdict=''
        condition=idle
        [[ $line == busy ]] && condition=busy
        # shellcheck disable=SC2086
        floor=$(median ${floor_samples[$condition]})
        echo "| CPU at line rate (960 bytes/s), ${line_names[$line]}, median of" \
            "$(counted "$paced_rounds" sample) of ${paced_seconds} s | ${names[$who]} | $cpu % of one core" \
            "(samples ${samples// /, }), $(awk -v c="$cpu" -v f="$floor" 'BEGIN{printf "%+.2f", c - f}') %" \
            "above the floor of one sleep a block; $per_block context switches a block |" \
            "$goal | $verdict |"
    done
done
for condition in idle busy; do
    [[ -n ${floor_samples[$condition]:-} ]] || continue
    samples=${floor_samples[$condition]% }
    what="the cores left alone"
    [[ $condition == busy ]] && what="every core kept busy by idle-priority spinners"
    # shellcheck disable=SC2086
    echo "| CPU of one sleep a block and nothing else (the floor under one wake a block)," \
        "$what, median of $(counted "$paced_rounds" sample) of ${paced_seconds} s | bench_sleep_loop |" \
        "$(median $samples) % of one core (samples ${samples// /, }) | | |"
done
for who in baseline cli gui; do
    goal="≤ 0.1 %"
    verdict=$(met "${waiting_percent[$who]}" 0.1)
    [[ $who == baseline ]] && goal='' verdict=''
    echo "| CPU while waiting for the first block (nothing sent, ${waiting_seconds} s) |" \
        "${names[$who]} | ${waiting_percent[$who]} % of one core | $goal | $verdict |"
done
echo "| Unpack 2 MB work file → image | brevin-cli --from-work (whole process) |" \
    "$unpack_cli s | ≤ 0.2 s | $(met "$unpack_cli" 0.2) |"
echo "| Unpack 2 MB work file → image | Unpacker in-process, headless (median of 5) |" \
    "$unpack_headless s | ≤ 0.2 s | $(met "$unpack_headless" 0.2) |"
echo "| Unpack 2 MB work file → image | Unpacker in-process, windows shown (median of 5) |" \
    "$unpack_windows s | ≤ 0.2 s | $(met "$unpack_windows" 0.2) |"
for who in baseline cli gui; do
    goal='' verdict=''
    if [[ $who == cli ]]; then
        goal="≤ 25 MB"
        verdict=$(met "$(mb "${rss_kb[cli.2]}")" 25)
    fi
    echo "| Peak RSS, whole 2 MB dump | ${names[$who]} | $(mb "${rss_kb[$who.2]}") MB |" \
        "$goal | $verdict |"
done
echo
echo "Line rate: blocks per second over each sample (median), the time a block takes, what it"
echo "adds over the baseline on the same line, and the whole dump at that pace (extrapolated"
echo "from the samples) against pure line time: 14 bytes a block at 960 bytes/s, 14.58 ms."
echo "The simulator counts the checksum from the moment it reads it, so its cycle is 13 bytes"
echo "(13.54 ms) when nothing else holds the bytes back."
echo
echo "| Line | Receiver | Blocks/s | ms per block | Over baseline per block | Whole 1 MB dump | Whole 2 MB dump | × pure line time | Goal | Met |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for line in "${lines[@]}"; do
    # shellcheck disable=SC2086
    base_rate=$(median ${block_samples[baseline.$line]})
    for who in baseline cli gui; do
        # shellcheck disable=SC2086
        rate=$(median ${block_samples[$who.$line]})
        awk -v line="${line_names[$line]}" -v who="${names[$who]}" -v rate="$rate" \
            -v base="$base_rate" -v is_base="$([[ $who == baseline ]] && echo 1 || echo 0)" \
            -v b1="$(blocks_for 1)" -v b2="$(blocks_for 2)" 'BEGIN {
                ms = 1000 / rate; base_ms = 1000 / base; pure = 14000 / 960
                over = is_base ? "" : sprintf("%+.2f ms (%.2f ×)", ms - base_ms, ms / base_ms)
                goal = is_base ? "" : "≤ 1.5 × baseline"
                met = is_base ? "" : ((ms / base_ms <= 1.5) ? "yes" : "**no**")
                printf "| %s | %s | %.1f | %.2f | %s | %.1f min | %.1f min | %.2f | %s | %s |\n",
                    line, who, rate, ms, over, b1 * ms / 60000, b2 * ms / 60000, ms / pure,
                    goal, met
            }'
    done
done
if [[ -n $pure_rows ]]; then
    echo
    echo "| Google Benchmark | time per call |"
    echo "|---|---|"
    echo "$pure_rows"
fi
