#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the web page's rows in Debian's Chromium, headless, against the calculator
# simulator over the bridge: the site from scripts/build-web.sh and brevin-sim from
# scripts/build.sh must be built. A folder given gets the screenshots of the page.
# Usage: tests/web/run.sh [build-dir] [build-web-dir] [screenshot-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${1:-build}
web_dir=${2:-build-web}
scripts/setup.sh --web
started=$SECONDS
node tests/web/browser-tests.mjs "$web_dir/site" "$build_dir/tools/simulator/brevin-sim" ${3:+"$3"}
echo "web rows: $((SECONDS - started)) s"
