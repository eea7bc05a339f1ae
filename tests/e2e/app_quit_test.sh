#!/usr/bin/env bash
# SIGTERM ends every wait of start-up: sent while a long start-up movie
# plays, while the opening slideshow holds a picture for a minute, and 0.2 s
# after start, the program exits 0 within 20 s each time, through its
# orderly shut-down. Each run plays a copy of the program next to sample
# data of its own, since the program's folder is searched before any other.
# Usage: app_quit_test.sh PROGRAM SAMPLE_DATA_TOOL REG_TOOL [LONG_MOVIE_TOOL]
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=dummy
sample_data=$2
reg_tool=$3
long_movie=${4:-}

# A wait that runs its course takes most of a minute or more in every case:
# the movie lasts two minutes, each picture is held a minute, and a request
# lost at start-up leaves both pictures and the movie to run (the settings
# still hold the delay then). A working program, sanitized on a machine at
# load 40, exits in a few seconds (5 s at most seen): 20 s lies far from
# both.
limit=20

"$sample_data" game >/dev/null
cp "$program" game/ostrevane
program=$work/game/ostrevane

movie_open() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "movies/marbecklogompeg.dat"; }
# Sound runs from the opening slideshow until the logos.
sound_on() { grep -qs '^SDLAudio' /proc/"$pid"/task/*/comm; }

if [ -n "$long_movie" ]; then
  "$long_movie" game/movies/marbecklogompeg.dat 120
  "$program" 2>movie.err &
  pid=$!
  wait_for movie_open
  sleep 0.5
  movie_open || fail "the movie was no longer playing"
  stop_started "$limit"
fi

# Every picture of the opening show held for a minute.
rm -f game/In/In0*.wav
"$reg_tool" set FrameAdvanceDelay 60.0
"$program" 2>slides.err &
pid=$!
wait_for sound_on
sleep 0.5
sound_on || fail "the slideshow was over"
stop_started "$limit"

# Our own handling starts with the program's first step, once the dynamic
# loader has linked its libraries; on a loaded machine that can take longer
# than 0.2 s, and the instance lock says when it is done.
rm -f ostrevane.lock
"$program" 2>early.err &
pid=$!
sleep 0.2
wait_for "[ -e ostrevane.lock ]"
stop_started "$limit"

[ ! -s movie.err ] && [ ! -s slides.err ] && [ ! -s early.err ] || fail "the program printed a failure"
flock -n ostrevane.lock true || fail "the lock is still held"
echo "ok"
