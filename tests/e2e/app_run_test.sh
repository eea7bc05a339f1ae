#!/usr/bin/env bash
# The real program on SDL's dummy video driver with a settings store of its
# own: it starts, names the video driver in its debug log and keeps
# running, a second copy says so and exits 2 without waiting for anything,
# SIGTERM shuts it down in order with exit code 0, and no lock is left.
# Usage: app_run_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=dummy

"$program" 2>first.err &
pid=$!

wait_for "grep -qsx 'Video driver: dummy' wendmoor_dbg.txt"

# The limit is for a copy that waits instead of leaving (timeout's 124).
status=0
timeout 60 "$program" 2>second.err || status=$?
[ "$status" -eq 2 ] || fail "the second copy exited with $status"
grep -qx "Ostrevane: another copy is running; this one exits" second.err || fail "the second copy did not say why"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended when the second started"

stop_started
[ ! -s first.err ] || fail "the program printed a start-up failure"

flock -n ostrevane.lock true || fail "the lock is still held"
echo "ok"
