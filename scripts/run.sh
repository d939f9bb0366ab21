#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds brevin and dumps a 1 MB ROM with brevin-cli from
# the bundled calculator simulator over a pseudo-terminal, then checks the image.
# The files land in demo/ (or the folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

scripts/setup.sh
scripts/build.sh build

demo=$(realpath -m "${1:-demo}")
mkdir -p "$demo"
rm -f "$demo/calculator.rom" "$demo/ti92.rom" "$demo/ti92.tmp" "$demo/simulator.log"

build/tools/simulator/brevin-sim --size 1 --write-image "$demo/calculator.rom" \
    >"$demo/simulator.log" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true' EXIT

if ! pty=$(wait_for_pty "$demo/simulator.log" "$simulator"); then
    echo "run.sh: the simulator did not start" >&2
    cat "$demo/simulator.log" >&2
    exit 1
fi
echo "Simulated calculator on $pty"

build/src/cli/brevin-cli --port "$pty" --size 1 --output "$demo/ti92.rom" --replace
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
