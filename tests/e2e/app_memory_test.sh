#!/usr/bin/env bash
# The real program short of memory, under a limit on its address space with
# the software device's 64 helper threads asked for: at 300 MB the helpers'
# stacks leave room and it runs (SIGTERM ends it with 0); at 250 MB a
# picture or a frame finds no memory, and the program says so and exits 1,
# not by a signal. A sanitized program cannot run under such a limit (its
# shadow memory alone is larger), so for it the test is skipped (77).
# Usage: app_memory_test.sh PROGRAM SAMPLE_DATA_TOOL REG_TOOL
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
if program_sanitized; then
  echo "skipped: a sanitized program cannot run under an address-space limit"
  exit 77
fi
export SDL_VIDEODRIVER=dummy
"$2" game >/dev/null
cp "$program" game/ostrevane
program=$work/game/ostrevane
"$3" set SoftwareThreads 64

# The opening slideshow's sound runs on a thread of its own, from the open
# display (with the helpers) until the show is over; the logos' and the
# game's sound each run on a new one.
sound_thread() {
  local f
  for f in /proc/"$pid"/task/*/comm; do
    grep -qs '^SDLAudio' "$f" && echo "${f%/comm}" && return
  done
  true
}
(ulimit -v $((300 * 1024)); exec "$program" 2>roomy.err) &
pid=$!
wait_for 'show=$(sound_thread); [ -n "$show" ]'
wait_for '[ ! -e "$show" ] && kill -0 "$pid"'
stop_started

status=0
(ulimit -v $((250 * 1024)); exec timeout "$stall" "$program" 2>short.err) || status=$?
[ "$status" -eq 1 ] || fail "short of memory the program exited with $status"
grep -qE "^Ostrevane: out of memory; the program ends$|^ostrevane: memory reservation: Cannot allocate memory$" \
  short.err || fail "no line said what ran out"
echo "ok"
