#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the program and runs it. It runs in
# the folder it was started from, where its screenshots and diagnostics go.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release -DOSTREVANE_TESTS=OFF -DOSTREVANE_BENCH=OFF
exec "$root/build/ostrevane" "$@"
