#!/usr/bin/env bash
# The real program on SDL's dummy video driver with a settings store of its
# own: it starts and keeps running its main loop, a second copy says so and
# exits 2 at once, SIGTERM shuts it down in order with exit code 0, and no
# lock is left.
# Usage: app_run_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=dummy

"$program" 2>first.err &
pid=$!

# Start-up plays the opening slideshow and the logo movie and picture, some
# seconds in all; the program is running through them.
sleep 5
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"

start=$(date +%s)
status=0
timeout 10 "$program" 2>second.err || status=$?
[ "$status" -eq 2 ] || fail "the second copy exited with $status"
[ $(( $(date +%s) - start )) -le 2 ] || fail "the second copy did not exit at once"
grep -qx "Ostrevane: another copy is running; this one exits" second.err || fail "the second copy did not say why"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended when the second started"

stop_started
[ ! -s first.err ] || fail "the program printed a start-up failure"

flock -n ostrevane.lock true || fail "the lock is still held"
echo "ok"
