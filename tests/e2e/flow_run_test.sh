#!/usr/bin/env bash
# The real program on SDL's dummy drivers, driven by scripted key presses
# (OSTREVANE_INPUT_SCRIPT) through its modes on the sample data: the title's
# Start Game, a new game on the slot screen, the map select, the first
# level and its exit key, the outro's save, the second level, the outro left
# without saving, back through the map select and the slot screen to the
# title, and Quit. It must end by itself with status 0, having saved the
# game where the first outro was: resuming at the second level.
# Usage: flow_run_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy OSTREVANE_DEBUG=1
export XDG_RUNTIME_DIR=$work XDG_DATA_HOME=$work OSTREVANE_REGISTRY=$work/registry.txt
export OSTREVANE_INPUT_SCRIPT=$work/keys.txt
unset DISPLAY WAYLAND_DISPLAY
cd "$work"

fail() { echo "FAIL: $*"; echo "--- debug lines"; grep -v "^ *$" run.err | tail -60; exit 1; }

# Milliseconds after the previous press, and the key. The gaps leave each
# mode time to load and fade in, also in a sanitizer build.
cat >keys.txt <<'KEYS'
15000 Enter  # the title: Start Game, after the slideshow and the logos
3000 Enter   # the slot screen: a new game in the slot the cursor starts on
4000 Enter   # the map select (once the backdrop's columns are done): the first level
3000 Z       # the level's exit key
3000 Enter   # the outro: save
3000 Z       # the second level's exit key ends the chapter
3000 Escape  # the outro: leave...
700 Left     # ..."Yes"...
700 Enter    # ...without saving
3000 Escape  # the map select: back...
700 Left
700 Enter
3000 Escape  # the slot screen: to the title
3000 Down
700 Down
700 Enter    # Quit
700 Left     # "Yes"
700 Enter
KEYS

"$program" 2>run.err &
pid=$!
for _ in $(seq 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not quit within 120 s"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status"

# The outro ran twice.
[ "$(grep -c '^Clear all Streams' run.err)" -eq 2 ] || fail "the outro did not run twice"
grep -q 'no key' run.err && fail "the key script did not parse"

save=$work/ostrevane/wend1.qsv
[ "$(stat -c %s "$save")" -eq 256 ] || fail "no saved game"
# used, health max, health, then the level to resume: tribe 1, level 1, map 2.
[ "$(od -An -tu1 -N7 "$save" | tr -s ' ')" = " 1 5 5 1 1 2 0" ] || fail "saved: $(od -An -tu1 -N7 "$save")"
echo "ok"
