#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs `scripts/run.sh --window --paced` in the middle of its dump, as a person
# sees it: on a virtual X server with the openbox window manager, "Do the Brevin" is
# pressed with xdotool and the screen taken a while later.
# Usage: scripts/screenshot-run-window.sh [PNG] (default docs/run-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "${1:-docs/run-window.png}")
scripts/setup.sh xvfb xauth x11-utils openbox xdotool
scripts/build.sh build -- brevin-screenshots >/dev/null
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT

xvfb-run --auto-servernum --server-args='-screen 0 800x450x24 -dpi 96' \
    bash -c '
        openbox --sm-disable & wm=$!
        for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
        QT_QPA_PLATFORM=xcb bash scripts/run.sh --window --paced "$0" >"$0/run.log" 2>&1 & run=$!
        window=
        for _ in $(seq 600); do
            window=$(xdotool search --name "BREVIN" 2>/dev/null | head -n 1) && [[ -n $window ]] && break
            sleep 0.1
        done
        status=1
        if [[ -n $window ]]; then
            sleep 1
            xdotool windowactivate --sync "$window" key space
            sleep 40 # a minute'"'"'s share of the 37 at the real line rate
            QT_QPA_PLATFORM=xcb build/tools/screenshots/brevin-screenshots --screen "$1" && status=0
        fi
        kill "$run" 2>/dev/null; wait "$run" 2>/dev/null
        kill "$wm"; wait "$wm" 2>/dev/null
        exit $status' "$demo" "$out"
echo "$out"
