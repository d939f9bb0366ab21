#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a Debian 12 machine, builds brevin and dumps a 1 MB ROM from the bundled
# calculator simulator over a pseudo-terminal, then checks the image. The files land in
# demo/ (or the folder given as an argument).
# Usage: scripts/run.sh [--window | --web] [--paced] [folder]
#   --window  the dump runs in the window, its port, size and target already chosen:
#             press "Do the Brevin". Without a display, the terminal demo runs instead.
#   --web     builds the web page and serves it on localhost with the bridge, which offers
#             the simulator to the page; open the address it prints in Chrome, Edge or
#             Opera. Stops with Ctrl-C.
#   --paced   the simulator sends at the real line rate (a 1 MB dump takes about 37
#             minutes) instead of as fast as it can.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

window=false
web=false
sim_pacing=()
folder=demo
for argument in "$@"; do
    case $argument in
    --window) window=true ;;
    --web) web=true ;;
    --paced) sim_pacing=(--paced) ;;
    -*)
        echo "usage: scripts/run.sh [--window | --web] [--paced] [folder]" >&2
        exit 2
        ;;
    *) folder=$argument ;;
    esac
done
if $window && [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "run.sh: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window;" \
        "running the terminal demo instead." >&2
    window=false
fi

if $web; then
    scripts/setup.sh --web
    scripts/build.sh build -- brevin-sim
    scripts/build-web.sh >/dev/null
    demo=$(realpath -m "$folder")
    mkdir -p "$demo"
    rm -f "$demo/calculator.rom" "$demo/simulator.log"
    # --stay: after its last block the calculator stays on the line, silent, as a real one.
    build/tools/simulator/brevin-sim --size 1 --stay "${sim_pacing[@]}" \
        --write-image "$demo/calculator.rom" >"$demo/simulator.log" &
    simulator=$!
    bridge=
    trap 'kill "$simulator" $bridge 2>/dev/null || true' EXIT
    if ! pty=$(wait_for_pty "$demo/simulator.log" "$simulator"); then
        echo "run.sh: the simulator did not start" >&2
        cat "$demo/simulator.log" >&2
        exit 1
    fi
    web_port=${BREVIN_WEB_PORT:-8092}
    node tools/web-bridge/bridge.mjs --site build-web/site --device "$pty" --port "$web_port" \
        --stand-in >/dev/null &
    bridge=$!
    echo "Simulated calculator on $pty (its image: $demo/calculator.rom)"
    echo "Open http://127.0.0.1:$web_port/ in Chrome, Edge or Opera, choose the port, press \"Do the Brevin\"."
    echo "Compare the saved image with: cmp ti92.rom $demo/calculator.rom. Ctrl-C stops."
    wait "$bridge"
    exit 0
fi

scripts/setup.sh
# Only the programs this demo runs: the test suite takes many minutes more to build.
if $window; then
    scripts/build.sh build -- brevin-sim brevin
else
    scripts/build.sh build -- brevin-sim brevin-cli
fi

demo=$(realpath -m "$folder")
mkdir -p "$demo"
rm -f "$demo/calculator.rom" "$demo/ti92.rom" "$demo/ti92.tmp" "$demo/simulator.log"

build/tools/simulator/brevin-sim --size 1 "${sim_pacing[@]}" --write-image "$demo/calculator.rom" \
    >"$demo/simulator.log" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true' EXIT

if ! pty=$(wait_for_pty "$demo/simulator.log" "$simulator"); then
    echo "run.sh: the simulator did not start" >&2
    cat "$demo/simulator.log" >&2
    exit 1
fi
echo "Simulated calculator on $pty"

if $window; then
    echo "In the window, press \"Do the Brevin\"; the simulator plays kelvane's part."
    build/src/ui/brevin --port "$pty" --size 1 --output "$demo/ti92.rom" || true
    if [[ ! -f $demo/ti92.rom ]]; then
        echo "run.sh: the window ended without an image" >&2
        exit 1
    fi
else
    build/src/cli/brevin-cli --port "$pty" --size 1 --output "$demo/ti92.rom" --replace
fi
wait "$simulator" || true
trap - EXIT

echo
echo "Image:   $demo/ti92.rom"
echo "SHA-256: $(sha256sum "$demo/ti92.rom" | cut -d' ' -f1)"
if cmp "$demo/ti92.rom" "$demo/calculator.rom"; then
    echo "Check:   identical to the simulator's image $demo/calculator.rom"
else
    echo "Check:   FAILED, the image differs from $demo/calculator.rom" >&2
    exit 1
fi
