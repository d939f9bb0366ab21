#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs from Debian 12 whatever building and testing brevin needs and is missing.
# Extra package names may be given as arguments. --web also installs what the web page's
# bridge and tests need: Chromium, Node.js and npm, and the npm packages pinned in
# package-lock.json (into node_modules/).
set -euo pipefail
cd "$(dirname "$0")/.."

web=false
extra=()
for argument in "$@"; do
    if [[ $argument == --web ]]; then
        web=true
    else
        extra+=("$argument")
    fi
done
if $web; then
    extra+=(chromium nodejs)
    # A Node.js from elsewhere (NodeSource) brings its own npm; Debian's would clash with it.
    command -v npm >/dev/null || extra+=(npm)
fi

packages=(build-essential cmake qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev fonts-dejavu-core fonts-dejavu-extra
    qt6-translations-l10n dbus-daemon python3 "${extra[@]}")

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
        missing+=("$package")
done
install_npm_packages() {
    # npm ci again only when the lock file changed since the last one.
    cmp -s package-lock.json node_modules/.installed-from 2>/dev/null && return
    echo "Installing the npm packages of package-lock.json"
    npm ci --no-audit --no-fund --ignore-scripts --loglevel=error
    cp package-lock.json node_modules/.installed-from
}

if ((${#missing[@]} == 0)); then
    if $web; then install_npm_packages; fi
    exit 0
fi

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing ${missing[*]}"
# Another install may hold dpkg's lock for a while (a package test, a parallel setup).
lock_wait=(-o DPkg::Lock::Timeout=900)
"${as_root[@]}" apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
if $web; then install_npm_packages; fi
