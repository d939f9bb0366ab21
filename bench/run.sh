#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds brevin for speed in build-bench/, then bench/collect.py measures it against the
# simulated calculator, writes the result file and prints its tables (bench/report.py).
# The BENCH_* variables that choose what runs are listed in bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."

build='build-bench'
scripts/setup.sh time libbenchmark-dev python3
# A misspelt name fails now, not after the build.
python3 bench/collect.py --check "$build"
echo "bench: building (Release) in $build/" >&2
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBREVIN_BENCH=ON >&2
# The web part drives the page in Chromium; the engine part runs the WebAssembly build.
if [[ " ${BENCH_PARTS-} " == *" web "* ]]; then
    scripts/setup.sh --web >&2
    scripts/build-web.sh "${BENCH_WEB_BUILD:-build-web}" >&2
fi
exec python3 bench/collect.py "$build"
