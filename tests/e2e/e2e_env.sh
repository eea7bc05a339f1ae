# Sourced by the end-to-end scripts: PROGRAM as an absolute path in
# $program, a fresh work folder as the current folder and the home of the
# run's settings, saves and runtime files, no desktop, SDL's dummy audio, a
# cleanup that kills a started copy ($pid) and removes the folder, and
# fail MESSAGE, which prints what the runs wrote on standard error;
# stop_started [SECONDS] sends the started copy SIGTERM and checks it exits
# with 0 within SECONDS (120 unless given; a decimal fraction will do: a
# copy that ignores the request runs on for good, while a working one,
# sanitized on a machine at load 40, ends the step it is in and exits
# within seconds, 11 s at most seen);
# wait_for CONDITION [SECONDS] waits until CONDITION (a shell command)
# holds while the started copy runs, for at most SECONDS ($stall unless
# given). program_sanitized holds when the program carries a sanitizer
# runtime.
program=$(realpath "$1")
# The limit of a wait for a sign and of a run that must end by itself: a
# stalled program reaches it; a working one, sanitized on a machine at load
# 40, took a minute at most. Only a failing run waits it out.
stall=600
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR=$work XDG_DATA_HOME=$work OSTREVANE_REGISTRY=$work/registry.txt
unset DISPLAY WAYLAND_DISPLAY
cd "$work"

# A program built with a sanitizer runtime, by whatever flags, names its
# entry points.
program_sanitized() { grep -aqE '__(asan|lsan|tsan|msan|ubsan)_' "$program"; }

fail() { echo "FAIL: $*"; for f in "$work"/*.err; do echo "--- $f"; cat "$f"; done; exit 1; }

stop_started() {
  local limit=${1:-120} status=0 start
  start=$(date +%s%N)
  kill -TERM "$pid"
  while kill -0 "$pid" 2>/dev/null; do
    awk -v ns=$(( $(date +%s%N) - start )) -v s="$limit" 'BEGIN { exit !(ns > s * 1e9) }' &&
      fail "no exit within $limit s of SIGTERM"
    sleep 0.02
  done
  echo "exit $(( ($(date +%s%N) - start) / 1000000 )) ms after SIGTERM"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit code $status after SIGTERM"
}

wait_for() {
  local limit=${2:-$stall} start
  start=$(date +%s)
  until eval "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    [ $(( $(date +%s) - start )) -lt "$limit" ] || fail "no sign within $limit s of: $1"
    sleep 0.05
  done
}

# watch_wads FOLDER watches the wads the program reads whole in FOLDER/Wads
# (inotifywait, its process in $watcher) into wads.txt, from inside FOLDER,
# whose path may pass the system's limit; it returns once the watch stands.
# read_wad NAME holds once NAME has been read.
watch_wads() {
  local start
  rm -f wads.txt watch.err
  (cd "$1" && exec inotifywait -m -e close_nowrite Wads) >wads.txt 2>watch.err &
  watcher=$!
  start=$(date +%s)
  until grep -qs "Watches established" watch.err; do
    kill -0 "$watcher" 2>/dev/null || fail "inotifywait did not start"
    [ $(( $(date +%s) - start )) -lt "$stall" ] || fail "inotifywait set no watch within $stall s"
    sleep 0.05
  done
}
read_wad() { grep -qs "CLOSE_NOWRITE,CLOSE $1\$" wads.txt; }
