#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs from Debian 12 whatever building and testing brevin needs and is missing.
# Extra package names may be given as arguments.
set -euo pipefail

packages=(build-essential cmake qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev fonts-dejavu-core fonts-dejavu-extra
    qt6-translations-l10n dbus-daemon python3 "$@")

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
        missing+=("$package")
done
((${#missing[@]})) || exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing ${missing[*]}"
# Another install may hold dpkg's lock for a while (a package test, a parallel setup).
lock_wait=(-o DPkg::Lock::Timeout=900)
"${as_root[@]}" apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
