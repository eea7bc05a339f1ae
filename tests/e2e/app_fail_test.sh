#!/usr/bin/env bash
# The real program where it cannot start: a video driver that does not
# exist gives the game's own text and SDL's reason on standard error (no box
# can be shown without a display) and exit status 1; with the instance lock
# held by someone else it says another copy is running and exits 2 at once,
# touching nothing.
# Usage: app_fail_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"

status=0
SDL_VIDEODRIVER=nonexistent timeout 20 "$program" 2>video.err || status=$?
[ "$status" -eq 1 ] || fail "a failed video start exited with $status"
grep -qx "Ostrevane: You must have DirectX7 installed to run OSV" video.err || fail "the game's own text is missing"
grep -qx "Ostrevane: SDL video: nonexistent not available" video.err || fail "the cause is missing"

# The lock as a running copy holds it; the program inherits the descriptor
# but opens the file anew, and flock locks of two opens exclude each other.
exec 9>ostrevane.lock
flock -n 9 || fail "could not take the lock"
before=$(ls -A)
start=$(date +%s)
status=0
SDL_VIDEODRIVER=dummy timeout 20 "$program" 2>second.err || status=$?
[ "$status" -eq 2 ] || fail "a second copy exited with $status"
[ $(( $(date +%s) - start )) -le 2 ] || fail "the second copy did not exit at once"
[ "$(cat second.err)" = "Ostrevane: another copy is running; this one exits" ] || fail "the second copy's line"
[ "$(ls -A | grep -v '\.err$')" = "$(echo "$before" | grep -v '\.err$')" ] || fail "the second copy wrote files"
exec 9>&-
echo "ok"
