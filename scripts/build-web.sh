#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the dump engine as WebAssembly with Debian's emscripten into build-web/ (or the
# folder given): the engine's test table (test_engine.js) and its micro-benchmark
# (bench_engine.js), both run by node, and the web page in site/, a folder any static
# host can serve. --test also runs the test table.
# Usage: scripts/build-web.sh [--test] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
[[ ${1:-} == --test ]] && { run_tests=1; shift; }
build_dir=${1:-build-web}

scripts/setup.sh emscripten nodejs
# emscripten's optimizer loads its modules from Debian's folder, which a Node.js that is
# not Debian's does not look in.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$build_dir"

# The module travels inside its .js: this emscripten would fetch() a .wasm beside it,
# which node cannot do from a file.
flags=(-std=c++20 -O2 -Wall -Wextra -Werror -Isrc -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
engine=(src/engine/*.cpp)
em++ "${flags[@]}" -Itests/engine "${engine[@]}" tests/engine/*.cpp -o "$build_dir/test_engine.js"
em++ "${flags[@]}" "${engine[@]}" bench/engine.cpp -o "$build_dir/bench_engine.js"

# The page loads the engine as an ES module with its .wasm beside it.
site="$build_dir/site"
rm -rf "$site"
mkdir -p "$site"
em++ -std=c++20 -O2 -Wall -Wextra -Werror -Isrc "${engine[@]}" web/engine/EngineApi.cpp \
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sENVIRONMENT=web,worker -sALLOW_MEMORY_GROWTH=1 \
    -sEXPORTED_FUNCTIONS=_malloc,_free -sEXPORTED_RUNTIME_METHODS=UTF8ToString \
    -o "$site/brevin-engine.js"
cp web/index.html web/*.css web/*.js web/manifest.webmanifest "$site/"
cp share/icons/256x256/brevin.png "$site/brevin-256.png"
cp share/icons/scalable/brevin.svg "$site/brevin.svg"

if ((run_tests)); then
    node "$build_dir/test_engine.js"
fi
