#!/usr/bin/env bash
# The real program on SDL's dummy video driver with a settings store of its
# own: it starts, names the video driver in its debug log and keeps
# running, a second copy says so and exits 2 without waiting for anything,
# SIGTERM shuts it down in order with exit code 0, and no lock is left;
# started with standard input, output and error closed, it writes nothing
# into the files it opens in their place and SIGTERM still ends it.
# Usage: app_run_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=dummy

"$program" 2>first.err &
pid=$!

wait_for "grep -qsx 'Video driver: dummy' wendmoor_dbg.txt"

# The limit is for a copy that waits instead of leaving (timeout's 124).
status=0
timeout "$stall" "$program" 2>second.err || status=$?
[ "$status" -eq 2 ] || fail "the second copy exited with $status"
grep -qx "Ostrevane: another copy is running; this one exits" second.err || fail "the second copy did not say why"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended when the second started"

stop_started
[ ! -s first.err ] || fail "the program printed a start-up failure"

flock -n ostrevane.lock true || fail "the lock is still held"

rm wendmoor_dbg.txt
"$program" <&- >&- 2>&- &
pid=$!
wait_for "grep -qsx 'Video driver: dummy' wendmoor_dbg.txt"
for n in 0 1 2; do
  [ "$(readlink "/proc/$pid/fd/$n")" = /dev/null ] || fail "descriptor $n is $(readlink "/proc/$pid/fd/$n")"
done
for f in $(find . -name '*.lock'); do
  [ ! -s "$f" ] || fail "$f holds: $(head -c 200 "$f")"
done
stop_started
echo "ok"
