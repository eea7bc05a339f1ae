#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the tests in parallel. Arguments go to
# CTest. Without arguments (CI) it then also runs every test program whole
# in one process, and builds the fuzz targets with clang and runs each over
# its seeds (scripts/fuzz.sh --seeds).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREVANE_SANITIZE=ON
if [ $# -gt 0 ]; then
  cd build-test
  exec ctest --output-on-failure -j "$(nproc)" "$@"
fi
(cd build-test && ctest --output-on-failure -j "$(nproc)")
scripts/test_whole.sh build-test
scripts/fuzz.sh --seeds 60
