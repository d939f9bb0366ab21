#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and libFuzzer (ASan and UBSan) and runs each for
# the given number of seconds (default 60) on a copy of its seed corpus. Fails when a
# target finds a crash; the crashing inputs are kept under the build folder.
# Usage: scripts/fuzz.sh [seconds]; BREVIN_FUZZ_BUILD sets the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${BREVIN_FUZZ_BUILD:-build-fuzz}
targets=(fuzz_block_stream fuzz_session fuzz_unpacker)

scripts/setup.sh clang-14 libclang-rt-14-dev
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBREVIN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
for target in "${targets[@]}"; do
    cmake --build "$build_dir" --parallel "$(nproc)" --target "$target"
done

build_dir=$(cd "$build_dir" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
summary=()
failed=0
for target in "${targets[@]}"; do
    run_dir=$build_dir/fuzz-run/$target
    rm -rf "$run_dir"
    mkdir -p "$run_dir/artifacts"
    cp -r "fuzz/corpus/${target#fuzz_}" "$run_dir/corpus"
    status=0
    "$build_dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$run_dir/artifacts/" "$run_dir/corpus" >"$run_dir/log" 2>&1 ||
        status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run_dir/log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run_dir/log")
    crashes=$(find "$run_dir/artifacts" -type f | wc -l)
    summary+=("$target: ${runs:-?} executions (${rate:-?}/s) in ${seconds} s, $crashes crashes")
    if ((status != 0 || crashes != 0)); then
        failed=1
        tail -n 40 "$run_dir/log"
        find "$run_dir/artifacts" -type f
    fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
