#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and checks it as a distribution and a user would: the desktop
# entry, the AppStream metadata and the manual pages validate, lintian finds no error or
# warning, and once installed with apt-get the programs work: brevin-cli --version, a 1 MB
# dump from the simulator with the installed brevin-cli, brevin starting on the
# offscreen platform, and brevin showing its window on a Wayland compositor (weston,
# headless). Then the package is purged and nothing it installed may be left.
# Needs root (sudo otherwise). The package never stays installed, even when a check fails.
# Usage: scripts/package-test.sh [cmake options for scripts/package.sh...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

scripts/setup.sh lintian desktop-file-utils appstream groff-base man-db weston
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
if dpkg-query -W -f='${Status}' brevin 2>/dev/null | grep -q "ok installed"; then
    echo "package-test.sh: brevin is installed on this machine; remove it first" \
        "(sudo apt-get purge brevin), the test installs and removes its own" >&2
    exit 2
fi

deb=$(scripts/package.sh "$@" | tail -n 1)
build_dir=${BREVIN_PACKAGE_BUILD:-build-package}
version=$(dpkg-deb -f "$deb" Version)
scratch=$(mktemp -d)
root=$scratch/root
dpkg-deb -x "$deb" "$root"

simulator=
compositor=
installed=
cleanup() {
    local child
    for child in $simulator $compositor; do
        kill "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    done
    if [[ -n $installed ]]; then
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get purge -y -qq brevin >/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
# check NAME COMMAND...: runs one check, shows its output only when it fails.
check() {
    local name=$1
    shift
    if "$@" >"$scratch/check.log" 2>&1; then
        echo "PASS  $name"
        passed=$((passed + 1))
    else
        echo "FAIL  $name"
        sed 's/^/      /' "$scratch/check.log"
        failed=$((failed + 1))
    fi
}

# Nothing on stderr counts as clean: groff and man print warnings there.
manual_pages_render_cleanly() {
    local page warnings
    for page in "$root"/usr/share/man/man1/*.1.gz; do
        warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        warnings+=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)
        if [[ -n $warnings ]]; then
            echo "$page: $warnings"
            return 1
        fi
    done
}

# Run without a display: --version must not need one.
version_names_licence() {
    local output
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" --version) || return 1
    echo "$output"
    grep -qx "${1##*/} $version" <<<"$output" && grep -q "GPL-3.0-or-later" <<<"$output"
}

installed_cli_dumps_1mb() {
    "$build_dir/tools/simulator/brevin-sim" --size 1 --write-image "$scratch/calculator.rom" \
        >"$scratch/simulator.log" 2>&1 &
    simulator=$!
    local pty
    pty=$(wait_for_pty "$scratch/simulator.log" "$simulator") ||
        { cat "$scratch/simulator.log"; return 1; }
    /usr/bin/brevin-cli --port "$pty" --size 1 --output "$scratch/ti92.rom" --replace \
        </dev/null || return 1
    wait "$simulator" || true
    simulator=
    cmp "$scratch/ti92.rom" "$scratch/calculator.rom" && [[ ! -e $scratch/ti92.tmp ]]
}

# Alive after two seconds on the offscreen platform, and gone after SIGTERM.
installed_gui_starts_and_ends() {
    QT_QPA_PLATFORM=offscreen /usr/bin/brevin &
    local gui=$!
    sleep 2
    if ! kill -0 "$gui" 2>/dev/null; then
        wait "$gui" || echo "brevin ended by itself with status $?"
        return 1
    fi
    kill -TERM "$gui"
    wait "$gui" 2>/dev/null || true
    ! kill -0 "$gui" 2>/dev/null
}

# On weston's headless backend, with the Wayland platform the package recommends: alive
# after two seconds, its main window titled, configured by the compositor and drawn
# (Wayland's own protocol log, WAYLAND_DEBUG, tells what the client did: " -> " marks
# its requests, events from the compositor have no arrow).
installed_gui_shows_on_wayland() {
    local runtime=$scratch/wayland socket=brevin-test
    mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=$socket \
        --idle-time=0 --no-config >"$scratch/weston.log" 2>&1 &
    compositor=$!
    for _ in $(seq 50); do [[ -S $runtime/$socket ]] && break; sleep 0.1; done
    [[ -S $runtime/$socket ]] || { cat "$scratch/weston.log"; return 1; }

    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 \
        /usr/bin/brevin 2>"$scratch/wayland.log" &
    local gui=$! alive=yes
    sleep 2
    kill -0 "$gui" 2>/dev/null || alive=
    kill -TERM "$gui" 2>/dev/null || true
    local status=0
    wait "$gui" || status=$?
    kill "$compositor" 2>/dev/null || true
    wait "$compositor" 2>/dev/null || true
    compositor=
    if [[ -z $alive ]]; then
        echo "brevin ended by itself with status $status"
        grep -v '^\[' "$scratch/wayland.log" | tail -n 20
        return 1
    fi
    local log=$scratch/wayland.log shown=0
    grep -q "xdg_toplevel@[0-9]*\.set_title(\"TI92's BREVIN for Graphlink (v0.1)\")" "$log" ||
        { echo "no window titled as the main window"; shown=1; }
    grep -q "\] xdg_surface@[0-9]*\.configure(" "$log" ||
        { echo "the compositor never configured a window"; shown=1; }
    grep -q "wl_surface@[0-9]*\.attach(wl_buffer@" "$log" ||
        { echo "no picture was handed to the compositor"; shown=1; }
    return "$shown"
}

# Every file the package brought is gone, and so is every folder it created.
nothing_left() {
    local path left=0
    while read -r path; do
        if [[ -e $path || -L $path ]]; then
            echo "left behind: $path"
            left=1
        fi
    done <"$scratch/created"
    if dpkg -s brevin >/dev/null 2>&1; then
        echo "dpkg still keeps brevin: $(dpkg-query -W -f='${Status}' brevin)"
        left=1
    fi
    return "$left"
}

check "desktop entry validates" \
    desktop-file-validate "$root"/usr/share/applications/*.desktop
check "AppStream metadata validates" appstreamcli validate-tree --no-net "$root"
check "manual pages render without warnings" manual_pages_render_cleanly
check "lintian finds no error or warning" lintian --fail-on error,warning --pedantic "$deb"

# What the package will create: its files, and its folders that do not exist yet.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' |
    while read -r path; do
        [[ -e $path ]] || echo "$path"
    done >"$scratch/created"
installed=yes
check "apt-get installs the package" env DEBIAN_FRONTEND=noninteractive \
    "${as_root[@]}" apt-get install -y -qq "$(realpath "$deb")"
check "installed brevin-cli --version names the licence" version_names_licence /usr/bin/brevin-cli
check "installed brevin --version needs no display" version_names_licence /usr/bin/brevin
check "man finds the installed pages" man -w brevin brevin-cli
check "installed brevin-cli dumps 1 MB, image identical" installed_cli_dumps_1mb
check "installed brevin starts and ends on SIGTERM" installed_gui_starts_and_ends
check "installed brevin shows its window on Wayland (weston)" installed_gui_shows_on_wayland
check "the package recommends Qt's Wayland platform and translations" \
    grep -qE '^Recommends:.*qt6-wayland.*qt6-translations-l10n' <(dpkg-deb -f "$deb")
check "apt-get purges the package" env DEBIAN_FRONTEND=noninteractive \
    "${as_root[@]}" apt-get purge -y -qq brevin
installed=
check "nothing the package installed is left" nothing_left

echo "package: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
