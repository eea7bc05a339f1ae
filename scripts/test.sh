#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the tests in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREVANE_SANITIZE=ON
cd build-test
exec ctest --output-on-failure -j "$(nproc)" "$@"
