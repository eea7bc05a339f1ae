#!/usr/bin/env bash
# The real program on an X server (Xvfb) that is killed under it, and on one
# where another client destroys its window (what a window manager's close
# does), each ten times at the title and ten times in the first level, each
# after a different short while: each time the program stops its sound
# thread (SDL's dummy audio driver runs one, mixing the title's music and
# the level's sounds) and exits 1 with its one line, that the display was
# lost or that it reported an error, never by an abort or Xlib's own exit.
# Keys reach it through the server's XTEST extension (xdotool), and the
# wads it has read (inotifywait) say which screen it is on. The tries run
# four at a time, each worker with a server, a copy of the program and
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

# One run: start the server, the watcher and the program; once the program
# has read WAD (pressing Enter meanwhile when KEYS is set), wait DELAY
# seconds and end the display the way HOW says: "server" kills the server,
# "window" destroys the program's window from another client.
ended_display() {
  local how=$1 wad=$2 keys=$3 delay=$4 status=0 start window line
  rm -f display.txt run.err wendmoor_dbg.txt
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>display.txt 2>xvfb.err &
  server=$!
  start=$(date +%s)
  until [ -s display.txt ]; do
    kill -0 "$server" 2>/dev/null || fail "Xvfb did not start"
    [ $(( $(date +%s) - start )) -lt "$stall" ] || fail "Xvfb gave no display within $stall s"
    sleep 0.05
  done
  export DISPLAY=:$(cat display.txt)
  watch_wads game
  "$program" >run.out 2>run.err &
  pid=$!
  wait_for "read_wad T0I0M000.wad"
  if [ -n "$keys" ]; then
    # The title, the slot screen and the map screen each take Enter once
    # their fade-in is over; earlier presses are not heard.
    wait_for "read_wad $wad || { xdotool key Return; sleep 0.3; false; }"
  fi
  wait_for "read_wad $wad"
  sleep "$delay"
  if [ "$how" = server ]; then
    kill -KILL "$server"
    { wait "$server"; } 2>/dev/null || true
    server=
  else
    window=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
    [ -n "$window" ] || fail "$wad: no window of the program's is shown"
    xdotool windowclose "$window"
    # The program's next request on the window fails; it must not run on
    # (one that does never ends).
    start=$(date +%s)
    while kill -0 "$pid" 2>/dev/null; do
      [ $(( $(date +%s) - start )) -lt "$stall" ] || fail "$wad: still running $stall s after its window was destroyed"
      sleep 0.05
    done
  fi
  wait "$pid" || status=$?
  pid=
  stop_helpers
  { [ "$status" -ne 134 ] && ! grep -q "Assertion" run.err; } || fail "$wad, $how: the program aborted (status $status)"
  [ "$status" -eq 1 ] || fail "$wad, $how: the display ended, the program exited with $status"
  line=$(cat run.err)
  if [ "$how" = server ]; then
    [ "$line" = "Ostrevane: the display was lost; the program ends" ] ||
      fail "$wad, $how: standard error holds other than the line"
  else
    grep -qxE "Ostrevane: the display reported an error \([A-Za-z]+\); the program ends" <<<"$line" ||
      fail "$wad, $how: standard error holds other than the line"
  fi
  grep -qxF "$line" wendmoor_dbg.txt || fail "$wad, $how: the debug log does not hold the line"
}

# Worker N takes every try whose number leaves N over, of every kind, in a
# folder of its own; its failure names the worker.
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
  local hows=(server server window window) wads=(T0I0M000.wad T1L1M001.wad) keys=("" keys) kind
  for (( i = n; i < 4 * tries; i += workers )); do
    kind=$(( i / tries ))
    ended_display "${hows[kind]}" "${wads[kind % 2]}" "${keys[kind % 2]}" "0.$(( i % tries ))"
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
echo "ok: the server killed and the window destroyed, each $tries times at the title and $tries in a level"
