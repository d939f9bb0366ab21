#!/usr/bin/env bash
# The task-bar progress's cost at line rate: the windows (offscreen) receive from the
# paced simulator with their launcher-entry updates on and off, in turns, on a private
# session bus. Prints the median CPU of each and their difference.
# Environment: BENCH_PACED_SECONDS (default 30), BENCH_PACED_ROUNDS (default 3),
# BENCH_BUILD (default build: the tree scripts/build.sh makes).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

seconds=${BENCH_PACED_SECONDS:-30}
rounds=${BENCH_PACED_ROUNDS:-3}
build=${BENCH_BUILD:-build}
warm_up=5
sim=$build/tools/simulator/brevin-sim
gui=$build/bench/bench_gui_dump
scripts/setup.sh dbus-daemon
scripts/build.sh "$build" -DBREVIN_BENCH=ON >&2

tmp=$(mktemp -d)
bus_pid= sim_pid= gui_pid=
cleanup() {
    # Only what this script started, by its id.
    for pid in "$gui_pid" "$sim_pid" "$bus_pid"; do
        [[ -n $pid ]] && kill -TERM "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

dbus-daemon --session --nofork --nopidfile --address="unix:tmpdir=$tmp" --print-address=1 \
    >"$tmp/bus" &
bus_pid=$!
for _ in $(seq 50); do [[ -s $tmp/bus ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus")
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$tmp/no-system-bus
export QT_QPA_PLATFORM=offscreen

# Nanoseconds on a CPU, summed over the process's threads: the clock ticks of
# /proc/PID/stat are 10 ms, too coarse for the difference sought.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
now_ns() { date +%s%N; }

declare -A samples
for ((round = 0; round < rounds; ++round)); do
    for mode in on off; do
        "$sim" --size 2 --paced >"$tmp/sim.log" &
        sim_pid=$!
        pty=$(wait_for_pty "$tmp/sim.log" "$sim_pid")
        extra=()
        [[ $mode == off ]] && extra=(--no-launcher)
        "$gui" --port "$pty" --size 2 --output "$tmp/out.rom" --stop-after $((warm_up + seconds + 1)) \
            "${extra[@]}" >/dev/null 2>&1 &
        gui_pid=$!
        sleep "$warm_up"
        c0=$(cpu_ns "$gui_pid") w0=$(now_ns)
        sleep "$seconds"
        c1=$(cpu_ns "$gui_pid") w1=$(now_ns)
        wait "$gui_pid" || true
        gui_pid=
        kill -TERM "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=
        rm -f "$tmp/out.rom" "$tmp/out.tmp"
        cpu=$(awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) 'BEGIN{printf "%.3f", 100 * c / w}')
        samples[$mode]+="$cpu "
        echo "bench: round $((round + 1)), updates $mode: $cpu % CPU" >&2
    done
done

"$build/bench/bench_launcher_cost" >"$tmp/cost"
update_us=$(awk '/^update_us/ {print $2}' "$tmp/cost")

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# shellcheck disable=SC2086
on=$(median ${samples[on]}) off=$(median ${samples[off]})
echo "| task-bar updates | CPU at line rate (median of $rounds × ${seconds} s) | samples |"
echo "|---|---|---|"
echo "| on (once a second) | $on % | ${samples[on]}|"
echo "| off | $off % | ${samples[off]}|"
awk -v a="$on" -v b="$off" -v u="$update_us" 'BEGIN{
    printf "\nDifference: %+.3f %% of a core. One update alone: %.1f µs of CPU, %.4f %% of a core at one a second.\n", a - b, u, u / 1e4 }'
