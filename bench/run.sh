#!/usr/bin/env bash
# Builds brevin for speed in build-bench/ and measures it against the simulated calculator:
# cost per block, CPU at line rate and while waiting, unpacking, peak memory. Prints a
# markdown table on stdout; progress goes to stderr.
# Environment: BENCH_PACED_SECONDS (default 30) is the length of each line-rate sample,
# BENCH_PACED_ROUNDS (default 3) how many samples each receiver gets, interleaved, of
# which the median counts; BENCH_RUNS (default 2) the runs of each whole dump, of which
# the fastest counts.
set -euo pipefail
cd "$(dirname "$0")/.."

paced_seconds=${BENCH_PACED_SECONDS:-30}
paced_rounds=${BENCH_PACED_ROUNDS:-3}
runs=${BENCH_RUNS:-2}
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
unpack=$build/bench/bench_unpack
pure=$build/bench/bench_pure
for program in "$sim" "$cli" "$gui" "$baseline" "$silent" "$unpack"; do
    [[ -x $program ]] || { note "missing $program"; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

tmp=$(mktemp -d)
sim_pid=
receiver_pid=
cleanup() {
    # Only what this script started, by its id.
    [[ -n $receiver_pid ]] && kill -TERM "$receiver_pid" 2>/dev/null
    [[ -n $sim_pid ]] && kill -TERM "$sim_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
now_ns() { date +%s%N; }
blocks_for() { echo $((($1 * 1048576 + 6) / 7)); }

# Starts the far end of the line (a program that prints "PTY <device>" first); sets dev
# and sim_pid.
start_far_end() {
    "$@" </dev/null >"$tmp/sim.out" 2>&1 &
    sim_pid=$!
    local tries=0
    until grep -q '^PTY ' "$tmp/sim.out"; do
        ((++tries < 200)) || { note "$1 did not start"; exit 1; }
        sleep 0.05
    done
    dev=$(awk '/^PTY /{print $2; exit}' "$tmp/sim.out")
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

declare -A wall_s cpu_s rss_kb
# A whole unpaced dump; keeps the shortest wall time and the largest peak memory, checks
# the image.
dump() {
    local who=$1 size=$2
    rm -f "$tmp/out.rom" "$tmp/out.tmp"
    start_sim "$size"
    local start end
    start=$(now_ns)
    # shellcheck disable=SC2046
    /usr/bin/time -f '%U %S %M' -o "$tmp/time" $(receiver "$who" "$size") </dev/null \
        >"$tmp/receiver.out" 2>&1 || {
        note "$who failed:"
        cat "$tmp/receiver.out" >&2
        exit 1
    }
    end=$(now_ns)
    stop_sim
    local made=$tmp/out.rom expected=$tmp/image$size
    [[ $who == baseline ]] && made=$tmp/out.tmp expected=$tmp/work$size
    cmp -s "$made" "$expected" || {
        note "$who wrote a wrong file"
        exit 1
    }
    local wall cpu rss
    wall=$(awk -v ns=$((end - start)) 'BEGIN{printf "%.3f", ns / 1e9}')
    cpu=$(tail -1 "$tmp/time" | awk '{printf "%.2f", $1 + $2}')
    rss=$(tail -1 "$tmp/time" | awk '{print $3}')
    note "$who, $size MB: $wall s, CPU $cpu s, peak RSS $rss KB"
    cpu_s[$who.$size]=$(awk -v a="$cpu" -v b="${cpu_s[$who.$size]:-$cpu}" \
        'BEGIN{print (a < b) ? a : b}')
    wall_s[$who.$size]=$(awk -v a="$wall" -v b="${wall_s[$who.$size]:-$wall}" \
        'BEGIN{print (a < b) ? a : b}')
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
work_bytes() { stat -c %s "$tmp/out.tmp" 2>/dev/null || echo 0; }

declare -A cpu_samples block_samples switch_samples
# Runs a receiver against the far end already started for seconds after a warm-up, then
# interrupts it; sets cpu, blocks (per second) and per_block (context switches) for that
# span.
sample() {
    local who=$1 seconds=$2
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
    c0=$(cpu_ns "$receiver_pid") b0=$(work_bytes) w0=$(now_ns) s0=$(switches "$receiver_pid")
    sleep "$seconds"
    c1=$(cpu_ns "$receiver_pid") b1=$(work_bytes) w1=$(now_ns) s1=$(switches "$receiver_pid")
    if [[ $who == gui ]]; then
        wait "$receiver_pid" || true # the progress window is closed, ending the program
    else
        kill -INT "$receiver_pid"
        wait "$receiver_pid" || true
    fi
    receiver_pid=
    cpu=$(awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) 'BEGIN{printf "%.2f", 100 * c / w}')
    blocks=$(awk -v b=$((b1 - b0)) -v w=$((w1 - w0)) 'BEGIN{printf "%.1f", b / 8 / (w / 1e9)}')
    per_block=$(awk -v s=$((s1 - s0)) -v b=$((b1 - b0)) 'BEGIN{printf "%.2f", b ? 8 * s / b : 0}')
}

# The median of numbers given as arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Receives at the real line rate.
at_line_rate() {
    local who=$1
    start_sim 2 --paced
    sample "$who" "$paced_seconds"
    stop_sim
    cpu_samples[$who]+="$cpu "
    block_samples[$who]+="$blocks "
    switch_samples[$who]+="$per_block "
    note "$who at line rate: $cpu % CPU, $blocks blocks/s, $per_block context switches a block"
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
for size in 1 2; do
    for ((run = 0; run < runs; ++run)); do
        for who in baseline cli gui; do
            dump "$who" "$size"
        done
    done
done

# The machine's load drifts over minutes: the receivers take turns, and each one's median
# counts.
note "line rate, $paced_rounds rounds of ${paced_seconds} s each"
for ((round = 0; round < paced_rounds; ++round)); do
    for who in baseline cli gui; do
        at_line_rate "$who"
    done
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
met() { awk -v v="$1" -v goal="$2" 'BEGIN{print (v <= goal) ? "yes" : "**no**"}'; }
us_per_block() { awk -v s="$1" -v n="$2" 'BEGIN{printf "%.1f", s * 1e6 / n}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }
mb() { awk -v kb="$1" 'BEGIN{printf "%.1f", kb / 1024}'; }
# A real line carries 14 bytes a block: 68.6 blocks/s.
line_share() { awk -v b="$1" 'BEGIN{printf "%.1f", 100 * b / (960 / 14)}'; }

echo "brevin benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), kernel $(uname -r);" \
    "load average $load_before before, $load_after after"
echo
echo "| Measurement | Receiver | Result | Goal | Met |"
echo "|---|---|---|---|---|"
declare -A names=([baseline]="baseline (C, poll)" [cli]="brevin-cli" [gui]="windows (offscreen)")
for size in 1 2; do
    blocks=$(blocks_for "$size")
    base_us=$(us_per_block "${wall_s[baseline.$size]}" "$blocks")
    for who in baseline cli gui; do
        us=$(us_per_block "${wall_s[$who.$size]}" "$blocks")
        cpu_us=$(us_per_block "${cpu_s[$who.$size]}" "$blocks")
        if [[ $who == baseline ]]; then
            echo "| Per block, whole $size MB dump ($blocks blocks), instant calculator," \
                "fastest of $runs | ${names[$who]} | $us µs (${wall_s[$who.$size]} s);" \
                "CPU $cpu_us µs | | |"
        else
            r=$(ratio "$us" "$base_us")
            echo "| Per block, whole $size MB dump ($blocks blocks), instant calculator," \
                "fastest of $runs | ${names[$who]} | $us µs (${wall_s[$who.$size]} s)," \
                "${r} × baseline; CPU $cpu_us µs |" \
                "≤ 1.5 × baseline | $(met "$r" 1.5) |"
        fi
    done
done
for who in baseline cli gui; do
    # shellcheck disable=SC2086
    cpu=$(median ${cpu_samples[$who]}) blocks=$(median ${block_samples[$who]})
    # shellcheck disable=SC2086
    per_block=$(median ${switch_samples[$who]})
    samples=${cpu_samples[$who]% }
    goal="≤ 1 %"
    verdict=$(met "$cpu" 1)
    [[ $who == baseline ]] && goal='' verdict=''
    echo "| CPU at line rate (960 bytes/s), median of $paced_rounds samples of" \
        "${paced_seconds} s | ${names[$who]} | $cpu % of one core" \
        "(samples ${samples// /, }); $blocks blocks/s =" \
        "$(line_share "$blocks") % of a real line's 68.6; $per_block context switches" \
        "a block | $goal | $verdict |"
done
for who in baseline cli gui; do
    goal="≤ 1 %"
    verdict=$(met "${waiting_percent[$who]}" 1)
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
if [[ -n $pure_rows ]]; then
    echo
    echo "| Google Benchmark | time per call |"
    echo "|---|---|"
    echo "$pure_rows"
fi
