#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts brevin under a private D-Bus session with the accessibility bus, on a virtual X
# server (Qt's offscreen platform has no bridge to AT-SPI), lists its main window as a
# screen reader sees it and checks the names and labels (scripts/accessibility_tree.py).
# Usage: scripts/accessibility-tree.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh xvfb xauth dbus at-spi2-core python3-pyatspi
brevin=$(realpath "${1:-build}")/src/ui/brevin

xvfb-run --auto-servernum --server-args='-screen 0 1024x600x24 -dpi 96' \
    dbus-run-session -- bash -c '
        # Qt reaches AT-SPI only when asked to, or when a screen reader says it runs.
        QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 "$0" & app=$!
        /usr/bin/python3 scripts/accessibility_tree.py; status=$?
        kill "$app"; wait "$app" 2>/dev/null
        exit $status' "$brevin"
