#!/usr/bin/env bash
# The real program where a wad it needs cannot be loaded: the game's own
# text, then on a second line the file it looked for, missing or refused and
# why, and the folders it searched; an orderly end with exit status 1. A FIFO
# in the wad's place is refused at once, never waited on.
# Usage: app_load_fail_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=dummy

# A copy of the program in a folder of its own, so that no data lies beside it.
mkdir prog
cp "$program" prog/ostrevane
dir=$(pwd -P)/prog
searched="looked in $dir/Wads, HDPath not set, CDPath not set"

status=0
timeout "$stall" prog/ostrevane 2>missing.err || status=$?
[ "$status" -eq 1 ] || fail "a missing wad exited with $status"
grep -qx "Can't find Wad: Couldnt load wad tribe 0, level 0, map 0, type 3" missing.err || fail "the game's own text"
wad=$(sed -n "s|^Can't find Wad: Wads/\([^ ]*\) is missing; .*|\1|p" missing.err)
[ -n "$wad" ] || fail "no line naming the missing wad"
grep -qF "Can't find Wad: Wads/$wad is missing; $searched" missing.err || fail "where it looked"

mkdir prog/Wads
mkfifo "prog/Wads/$wad"
status=0
timeout "$stall" prog/ostrevane 2>refused.err || status=$?
[ "$status" -eq 1 ] || fail "a refused wad exited with $status"
grep -qx "Can't find Wad: Couldnt load wad tribe 0, level 0, map 0, type 3" refused.err || fail "the game's own text"
grep -qF "Can't find Wad: Wads/$wad was refused ($dir/Wads/$wad: not a regular file); $searched" refused.err ||
  fail "why it was refused"
echo "ok"
