#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a Debian 12 machine, checks that the sources are formatted as .clang-format
# asks, builds brevin and runs every test: the suite in a normal build, the dump engine's
# tests again as WebAssembly under node, the web page in headless Chromium against the
# simulator, the main window as a screen reader finds it
# through AT-SPI, the Debian package built, checked, installed and removed again, the
# suite again under AddressSanitizer and UBSan, and each fuzz target for a minute.
# --quick stops after the AT-SPI check.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/check-format.sh
scripts/build.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 --timeout 600)
scripts/build-web.sh --test
tests/web/run.sh build build-web
scripts/accessibility-tree.sh build
[[ ${1:-} == --quick ]] && exit 0

scripts/package-test.sh

scripts/sanitize.sh
scripts/fuzz.sh 60
