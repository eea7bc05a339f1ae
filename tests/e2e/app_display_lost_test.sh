#!/usr/bin/env bash
# The real program on an X server (Xvfb) that is killed under it, ten times
# at the title and ten times in the first level, each after a different
# short while: each time the program stops its sound thread (SDL's dummy
# audio driver runs one, mixing the title's music and the level's sounds)
# and exits 1 with its one line that the display was lost, never by an
# abort. Keys reach it through the server's XTEST extension (xdotool), and
# the wads it has read (inotifywait) say which screen it is on. The tries
# run four at a time, each worker with a server, a copy of the program and
# sample data, a settings store and runtime folders of its own. Skipped (77)
# where Xvfb, xdotool or inotifywait is missing.
# Usage: app_display_lost_test.sh PROGRAM SAMPLE_DATA_TOOL
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
for tool in Xvfb xdotool inotifywait; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
sample_data=$2
tries=${DISPLAY_LOST_TRIES:-10}
workers=4
export SDL_VIDEODRIVER=x11

server=
watcher=
stop_helpers() {
  local p
  for p in $server $watcher $pid; do
    kill -KILL "$p" 2>/dev/null || true
    { wait "$p"; } 2>/dev/null || true
  done
  server= watcher= pid=
}

read_wad() { grep -qs "CLOSE_NOWRITE,CLOSE $1\$" wads.txt; }

# One run: start the server, the watcher and the program; once the program
# has read WAD (pressing Enter meanwhile when KEYS is set), wait DELAY
# seconds and kill the server.
lost_display() {
  local wad=$1 keys=$2 delay=$3 status=0 start
  rm -f display.txt wads.txt watcher.err run.err wendmoor_dbg.txt
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>display.txt 2>xvfb.err &
  server=$!
  start=$(date +%s)
  until [ -s display.txt ]; do
    kill -0 "$server" 2>/dev/null || fail "Xvfb did not start"
    [ $(( $(date +%s) - start )) -lt 60 ] || fail "Xvfb gave no display within 60 s"
    sleep 0.05
  done
  export DISPLAY=:$(cat display.txt)
  inotifywait -m -e close_nowrite game/Wads >wads.txt 2>watcher.err &
  watcher=$!
  until grep -qs "Watches established" watcher.err; do
    kill -0 "$watcher" 2>/dev/null || fail "inotifywait did not start"
    sleep 0.05
  done
  "$program" >run.out 2>run.err &
  pid=$!
  wait_for "read_wad T0I0M000.wad"
  if [ -n "$keys" ]; then
    # The title, the slot screen and the map screen each take Enter once
    # their fade-in is over; earlier presses are not heard.
    wait_for "read_wad $wad || { xdotool key Return; sleep 0.3; false; }" 120
  fi
  wait_for "read_wad $wad"
  sleep "$delay"
  kill -KILL "$server"
  { wait "$server"; } 2>/dev/null || true
  server=
  wait "$pid" || status=$?
  pid=
  stop_helpers
  { [ "$status" -ne 134 ] && ! grep -q "Assertion" run.err; } || fail "$wad: the program aborted (status $status)"
  [ "$status" -eq 1 ] || fail "$wad: the display lost, the program exited with $status"
  [ "$(cat run.err)" = "Ostrevane: the display was lost; the program ends" ] ||
    fail "$wad: standard error holds other than the line"
  grep -qx "Ostrevane: the display was lost; the program ends" wendmoor_dbg.txt ||
    fail "$wad: the debug log does not say the display was lost"
}

# Worker N takes every try whose number leaves N over, titles and levels
# alike, in a folder of its own; its failure names the worker.
worker() {
  local n=$1 i
  mkdir "$work/w$n"
  cd "$work/w$n"
  work=$work/w$n
  export XDG_RUNTIME_DIR=$work XDG_DATA_HOME=$work OSTREVANE_REGISTRY=$work/registry.txt
  trap stop_helpers EXIT
  "$sample_data" game >/dev/null
  cp "$program" game/ostrevane
  program=$work/game/ostrevane
  # Without the opening slideshow, the logo movies and the logo picture
  # each try reaches the title sooner.
  rm -rf game/In game/movies game/osvlogo.cor
  for (( i = n; i < 2 * tries; i += workers )); do
    if (( i < tries )); then
      lost_display T0I0M000.wad "" "0.$i"
    else
      lost_display T1L1M001.wad keys "0.$(( i - tries ))"
    fi
  done
}

trap 'kill $(jobs -p) 2>/dev/null || true; cleanup' EXIT
started=()
for (( n = 0; n < workers; n++ )); do
  worker "$n" >"$work/worker$n.log" 2>&1 &
  started+=($!)
done
failed=0
for (( n = 0; n < workers; n++ )); do
  if ! wait "${started[n]}"; then
    failed=1
    cat "$work/worker$n.log"
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "ok: $tries tries at the title and $tries in a level"
