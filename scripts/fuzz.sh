#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, the sanitizers and coverage
# instrumentation of the whole engine, then runs one target on its own corpus
# folder (corpus/TARGET, seeded by the target's fixtures).
# Usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
scripts/setup.sh
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREVANE_SANITIZE=ON -DOSTREVANE_FUZZ=ON -DOSTREVANE_BENCH=OFF
program=$(find build-fuzz/tests -type f -name "$target" -perm -u+x | head -n 1)
if [ -z "$program" ]; then
  echo "scripts/fuzz.sh: no fuzz target named $target" >&2
  exit 2
fi
mkdir -p "corpus/$target"
exec "$program" "corpus/$target" -max_total_time="$seconds" "$@"
