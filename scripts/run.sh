#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds brevin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh build
exec build/src/ui/brevin "$@"
