#!/usr/bin/env bash
# Runs every GoogleTest program of a build folder whole, all its tests in one
# process (CTest runs each test in a process of its own), so that state one
# test leaves for the next shows. The slow tests (label `slow`) are left
# out: CTest has run them. Programs run in parallel, each in its own folder
# as CTest runs them; the output of each that fails is printed.
# Usage: scripts/test_whole.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
list=$build/test_programs.txt
if [ ! -f "$list" ]; then
  echo "scripts/test_whole.sh: no $list (configure with the tests on)" >&2
  exit 2
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# A program still running after 40 minutes has stalled: the longest takes
# minutes on a busy machine, and the limit still leaves a stall reported
# within CI's time.
run_one() {
  local program=$1 slow=$2 log=$3
  local filter=()
  [ -n "$slow" ] && filter=("--gtest_filter=-$slow")
  (cd "$(dirname "$program")" && timeout 2400 "$program" "${filter[@]}") >"$log" 2>&1
}

jobs_max=$(nproc)
names=()
while IFS=$'\t' read -r program slow; do
  [ -n "$program" ] || continue
  name=$(basename "$program")
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  ( run_one "$program" "$slow" "$logs/$name.log" && touch "$logs/$name.ok" ) &
done <"$list"
wait || true

failed=()
for name in "${names[@]}"; do
  if [ -e "$logs/$name.ok" ]; then
    echo "whole run passed: $name"
  else
    failed+=("$name")
    echo "===== whole run failed: $name (last 60 lines) ====="
    tail -n 60 "$logs/$name.log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "scripts/test_whole.sh: failed when run whole: ${failed[*]}" >&2
  exit 1
fi
