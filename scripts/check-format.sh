#!/usr/bin/env bash
# Fails when a C++ source differs from what .clang-format makes of it, and names the
# files. --fix formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang-format
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t sources < <(find src tools tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${sources[@]}"
    exit 0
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
