#!/usr/bin/env bash
# The real program where it cannot start: a video driver that does not
# exist gives the game's own text and SDL's reason on standard error (no box
# can be shown without a display) and exit status 1; so does a machine with
# no display named and no video driver asked for, instead of running
# unseen; with the instance lock held by someone else it says another copy
# is running and exits 2 without waiting for anything, touching nothing.
# Usage: app_fail_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"

status=0
SDL_VIDEODRIVER=nonexistent timeout "$stall" "$program" 2>video.err || status=$?
[ "$status" -eq 1 ] || fail "a failed video start exited with $status"
grep -qx "Ostrevane: You must have DirectX7 installed to run OSV" video.err || fail "the game's own text is missing"
grep -qx "Ostrevane: SDL video: nonexistent not available" video.err || fail "the cause is missing"

status=0
env -u SDL_VIDEODRIVER timeout "$stall" "$program" 2>nodisplay.err || status=$?
[ "$status" -eq 1 ] || fail "a start without a display exited with $status"
grep -qx "Ostrevane: no display: set DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=offscreen to run unseen" \
  nodisplay.err || fail "no line says there is no display"

# The lock as a running copy holds it; the program inherits the descriptor
# but opens the file anew, and flock locks of two opens exclude each other.
exec 9>ostrevane.lock
flock -n 9 || fail "could not take the lock"
before=$(ls -A)
# The limit is for a copy that waits instead of leaving (timeout's 124).
status=0
SDL_VIDEODRIVER=dummy timeout "$stall" "$program" 2>second.err || status=$?
[ "$status" -eq 2 ] || fail "a second copy exited with $status"
[ "$(cat second.err)" = "Ostrevane: another copy is running; this one exits" ] || fail "the second copy's line"
[ "$(ls -A | grep -v '\.err$')" = "$(echo "$before" | grep -v '\.err$')" ] || fail "the second copy wrote files"
exec 9>&-
echo "ok"
