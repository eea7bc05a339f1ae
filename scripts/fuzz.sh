#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, the sanitizers and coverage
# instrumentation of the whole engine, then runs one target on its own corpus
# folder (corpus/TARGET, seeded by the target's fixtures).
# Usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#
# With --seeds (CI) it builds only the fuzz targets and runs each once over
# its fixtures' seeds alone, in a fresh folder, all within SECONDS (60).
# Usage: scripts/fuzz.sh --seeds [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]" >&2
  echo "       scripts/fuzz.sh --seeds [SECONDS]" >&2
  exit 2
fi
target=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
scripts/setup.sh
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREVANE_SANITIZE=ON -DOSTREVANE_FUZZ=ON -DOSTREVANE_BENCH=OFF)

if [ "$target" = "--seeds" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja "${options[@]}" >/dev/null
  mapfile -t targets <build-fuzz/fuzz_targets.txt
  cmake --build build-fuzz --target "${targets[@]}"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  deadline=$(( SECONDS + seconds ))
  for t in "${targets[@]}"; do
    [ -n "$t" ] || continue
    program=$(find build-fuzz/tests -type f -name "$t" -perm -u+x | head -n 1)
    left=$(( deadline - SECONDS ))
    if [ "$left" -le 0 ]; then
      echo "scripts/fuzz.sh: the seeds took more than ${seconds}s; $t and those after it not run" >&2
      exit 1
    fi
    mkdir "$work/$t"
    # -runs=0: the seeds (written into the folder at start) and nothing more.
    if ! timeout "$left" "$program" "$work/$t" -runs=0 >"$work/$t.log" 2>&1; then
      tail -n 60 "$work/$t.log"
      echo "scripts/fuzz.sh: $t failed on its seeds" >&2
      exit 1
    fi
    echo "seeds passed: $t ($(find "$work/$t" -type f | wc -l) inputs)"
  done
  exit 0
fi

CC=clang CXX=clang++ scripts/build.sh build-fuzz "${options[@]}"
program=$(find build-fuzz/tests -type f -name "$target" -perm -u+x | head -n 1)
if [ -z "$program" ]; then
  echo "scripts/fuzz.sh: no fuzz target named $target" >&2
  exit 2
fi
mkdir -p "corpus/$target"
exec "$program" "corpus/$target" -max_total_time="$seconds" "$@"
