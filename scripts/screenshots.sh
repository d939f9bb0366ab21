#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders both windows in the states a user meets into docs/ (or the folder given):
# under a real X server (Xvfb) with a window manager (openbox), frames included. Then
# the main window and the transfer again at twice the scale and in a dark palette.
# Usage: scripts/screenshots.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "${1:-docs}")
mkdir -p "$out"
scripts/setup.sh xvfb xauth x11-utils openbox
scripts/build.sh build -- brevin-screenshots >/dev/null

tool=$PWD/build/tools/screenshots/brevin-screenshots
# One X server for this run; the window manager must be up before the windows appear.
xvfb-run --auto-servernum --server-args='-screen 0 1600x900x24 -dpi 96' \
    bash -c '
        openbox --sm-disable & wm=$!
        for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
        export QT_QPA_PLATFORM=xcb
        "$0" "$1" && QT_SCALE_FACTOR=2 "$0" "$1" && "$0" "$1" dark; status=$?
        kill "$wm"; wait "$wm" 2>/dev/null
        exit $status' "$tool" "$out"
