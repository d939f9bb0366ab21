#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Dumps a simulated 2 MB calculator N times in a row through brevin-cli, with every
# 100th block corrupted on the way and junk before every header, and compares each
# image with the simulator's byte for byte. Not part of the test suite: a run takes
# 10 to 30 seconds. Exits non-zero when any run failed or differed.
# Usage: scripts/soak.sh N [build-dir]   (build-dir defaults to build)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

usage="usage: scripts/soak.sh N [build-dir]"
runs=${1:?$usage}
build=${2:-build}
sim=$build/tools/simulator/brevin-sim
cli=$build/src/cli/brevin-cli
if [[ ! $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "soak.sh: N must be a whole number above 0; $usage" >&2
    exit 2
fi
for tool in "$sim" "$cli"; do
    if [[ ! -x $tool ]]; then
        echo "soak.sh: $tool is missing; build first (scripts/build.sh $build)" >&2
        exit 2
    fi
done

scratch=$(mktemp -d)
simulator=
stop_simulator() {
    if [[ -n $simulator ]]; then
        kill "$simulator" 2>/dev/null || true
        wait "$simulator" 2>/dev/null || true
        simulator=
    fi
}
trap 'stop_simulator; rm -rf "$scratch"' EXIT

# The simulator prints its tally once the image is accepted; it then lingers a moment
# so that the last reply reaches the receiver.
wait_for_tally() {
    for _ in $(seq 50); do
        grep -q '^DONE' "$scratch/simulator.log" && return 0
        sleep 0.1
    done
    return 1
}

failed=0
began=$SECONDS
for run in $(seq "$runs"); do
    rm -f "$scratch"/*
    "$sim" --size 2 --corrupt-every 100 --junk 3 --seed "$run" \
        --write-image "$scratch/calculator.rom" >"$scratch/simulator.log" 2>&1 &
    simulator=$!
    if ! pty=$(wait_for_pty "$scratch/simulator.log" "$simulator"); then
        echo "run $run/$runs: FAILED, the simulator did not start"
        cat "$scratch/simulator.log"
        stop_simulator
        failed=$((failed + 1))
        continue
    fi

    started=$SECONDS
    code=0
    "$cli" --port "$pty" --size 2 --output "$scratch/ti92.rom" --replace \
        </dev/null >"$scratch/cli.out" 2>"$scratch/cli.err" || code=$?
    seconds=$((SECONDS - started))
    tally=
    if [[ $code -eq 0 ]] && wait_for_tally; then
        tally=$(sed -n 's/^DONE //p' "$scratch/simulator.log")
    fi
    stop_simulator

    if [[ $code -ne 0 ]]; then
        echo "run $run/$runs: FAILED, brevin-cli exited with $code after ${seconds}s"
        tail -n 5 "$scratch/cli.err"
        failed=$((failed + 1))
    elif ! cmp -s "$scratch/ti92.rom" "$scratch/calculator.rom"; then
        echo "run $run/$runs: MISMATCH after ${seconds}s: $(cmp "$scratch/ti92.rom" \
            "$scratch/calculator.rom" 2>&1 | head -n 1)"
        failed=$((failed + 1))
    elif [[ -e $scratch/ti92.tmp ]]; then
        echo "run $run/$runs: FAILED, the work file outlived the image"
        failed=$((failed + 1))
    else
        echo "run $run/$runs: identical in ${seconds}s (${tally:-no tally})"
    fi
done

echo "soak: $((runs - failed)) of $runs runs identical, $failed failed, $((SECONDS - began))s in all"
[[ $failed -eq 0 ]]
