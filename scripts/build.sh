#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds brevin: everything, or only the targets named after "--".
# Usage: scripts/build.sh [build-dir] [cmake options...] [-- targets...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true
options=()
while (($#)) && [[ $1 != -- ]]; do
    options+=("$1")
    shift
done
shift || true
targets=()
(($#)) && targets=(--target "$@")
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
