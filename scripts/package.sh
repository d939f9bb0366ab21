#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds brevin's Debian package in one command: a Release build with Debian's own
# compiler and linker flags (hardening, build paths mapped out), then cpack. The package
# lands in the top folder as brevin_<version>_<arch>.deb and its path is printed.
# Usage: scripts/package.sh [cmake options...]; BREVIN_PACKAGE_BUILD sets the build
# folder (default build-package).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh dpkg-dev file
build_dir=${BREVIN_PACKAGE_BUILD:-build-package}

# All of Debian's hardening (bind now as well); without -g, since cpack strips the
# programs anyway and debug information only costs build time.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(DEB_CXXFLAGS_STRIP=-g dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DBREVIN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

rm -f "$build_dir"/brevin_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
packages=("$build_dir"/brevin_*.deb)
if [[ ${#packages[@]} -ne 1 || ! -f ${packages[0]} ]]; then
    echo "package.sh: cpack made no single brevin_*.deb in $build_dir" >&2
    exit 1
fi
rm -f brevin_*.deb
cp "${packages[0]}" .
echo "$PWD/$(basename "${packages[0]}")"
