#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts brevin under a private D-Bus session with the accessibility bus, on a virtual X
# server with a window manager (Qt's offscreen platform has no bridge to AT-SPI), and
# checks it as a screen reader finds it (scripts/accessibility_tree.py): the main
# window's names, labels and focus, the progress window taking the focus with its
# status, and each status of a whole dump from the simulated calculator. On the same X
# server it checks that the desktop entry's StartupWMClass is the class Qt gives the
# window, which is how X11 task bars tie the window to its launcher.
# Usage: scripts/accessibility-tree.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh xvfb xauth x11-utils openbox dbus at-spi2-core python3-pyatspi
build=$(realpath "${1:-build}")

xvfb-run --auto-servernum --server-args='-screen 0 1024x600x24 -dpi 96' \
    dbus-run-session -- bash -c '
        openbox --sm-disable & wm=$!
        for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
        /usr/bin/python3 scripts/accessibility_tree.py "$0/src/ui/brevin" "$0/tools/simulator/brevin-sim"; status=$?
        XDG_CONFIG_HOME=$(mktemp -d) QT_QPA_PLATFORM=xcb "$0/src/ui/brevin" & app=$!
        for _ in $(seq 50); do
            window=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o "0x[0-9a-f]*" | head -n 1)
            [[ -n $window ]] && break
            sleep 0.1
        done
        class=$(xprop -id "$window" WM_CLASS | sed -n "s/.*, \"\(.*\)\"$/\1/p")
        entry=$(sed -n "s/^StartupWMClass=//p" "$0"/share/*.desktop)
        kill "$app"; wait "$app" 2>/dev/null
        echo "window class $class, StartupWMClass $entry"
        if [[ -z $class || $class != "$entry" ]]; then echo "FAIL  StartupWMClass does not match" >&2; status=1; fi
        kill "$wm"; wait "$wm" 2>/dev/null
        exit $status' "$build"
