#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source differs from what .clang-format makes of it, a source or script
# lacks its licence line, or the dump engine includes anything but the C++ standard
# library and itself, and names the files. --fix mends the first two in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang-format
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t sources < <(find src tools tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
licence="SPDX-License-Identifier: GPL-3.0-or-later"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t licensed < <(git ls-files -- '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' \
        'CMakeLists.txt' '*/CMakeLists.txt' .ci/run)
else
    mapfile -t licensed < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \
        -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' -o -name CMakeLists.txt \) -print)
fi
# The line stands first, or right under a script's #! line.
has_licence() { head -n 2 "$1" | grep -qF "$licence"; }
add_licence() {
    local comment='#'
    [[ $1 == *.cpp || $1 == *.h ]] && comment='//'
    if [[ $(head -c 2 "$1") == '#!' ]]; then
        sed -i "1a $comment $licence" "$1"
    else
        sed -i "1i $comment $licence" "$1"
    fi
}

if [[ ${1:-} == --fix ]]; then
    clang-format -i "${sources[@]}"
    for file in "${licensed[@]}"; do
        has_licence "$file" || add_licence "$file"
    done
    exit 0
fi
unlicensed=()
for file in "${licensed[@]}"; do
    has_licence "$file" || unlicensed+=("$file")
done
if ((${#unlicensed[@]})); then
    echo "check-format.sh: no \"$licence\" line at the top (fix: scripts/check-format.sh --fix):" >&2
    printf '  %s\n' "${unlicensed[@]}" >&2
    exit 1
fi
# The engine and its tests build for the browser too: no Qt, no POSIX, no other library.
standard_headers=' algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv
    chrono cinttypes climits cmath compare concepts cstddef cstdint cstdio cstdlib cstring
    deque exception functional initializer_list iomanip ios iosfwd iostream istream iterator
    limits list map memory new numeric optional ostream queue random ranges ratio set span
    sstream stdexcept string string_view system_error tuple type_traits typeinfo
    unordered_map unordered_set utility variant vector '
foreign=()
while IFS= read -r line; do
    file=${line%%:*} header=${line#*:}
    case $header in
    \<*\>) [[ $standard_headers == *" ${header:1:-1} "* ]] || foreign+=("$file: $header") ;;
    \"engine/*\" | \"Check.h\") ;;
    *) foreign+=("$file: $header") ;;
    esac
done < <(grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' \
    src/engine/* tests/engine/* 2>/dev/null | sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*/:/')
if ((${#foreign[@]})); then
    echo "check-format.sh: the engine includes more than the C++ standard library and itself:" >&2
    printf '  %s\n' "${foreign[@]}" >&2
    exit 1
fi
unformatted=()
for source in "${sources[@]}"; do
    clang-format --dry-run -Werror "$source" >/dev/null 2>&1 || unformatted+=("$source")
done
if ((${#unformatted[@]})); then
    echo "check-format.sh: not formatted as .clang-format asks (fix: scripts/check-format.sh --fix):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
