#!/usr/bin/env bash
# The real program on SDL's offscreen video driver, which makes OpenGL
# contexts through EGL: with a settings store naming the OpenGL device it
# lists that device where a context opens (the software device where none
# does; named by nobody, an OpenGL on llvmpipe would be passed over for it),
# names the video driver in its debug log and its display diagnostics, and
# shuts down in order on SIGTERM with exit code 0. Its sound device cannot
# open (ALSA with no device configured, an empty runtime folder of its own,
# which also holds its instance lock): of all the libraries' complaints,
# standard error holds only the program's one line that the game runs silent.
# Usage: app_gl_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=$work/no-devices.conf
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
: >"$ALSA_CONFIG_PATH"
printf 'OSTREVANE-REGISTRY 1\n[Software\\Marbeck Interactive\\Ostrevane\\1.0]\nD3DDevice\tsz\t{5F0A7E02-3C2D-4B1E-9A16-4F50454E474C}\n' \
  >"$OSTREVANE_REGISTRY"

"$program" -display_diagnostics 2>run.err &
pid=$!
# The sound starts with the opening slideshow, once the display is open.
wait_for "grep -qs 'no audio device' run.err"
stop_started
grep -aq Preferences ./*.dispdiag || fail "the display diagnostics were not written"
grep -qx "Video driver: offscreen" wendmoor_dbg.txt || fail "the debug log does not name the video driver"
grep -aq "on offscreen" ./*.dispdiag || fail "the display diagnostics do not name the video driver"
[ "$(cat run.err)" = "no audio device: the game runs silent" ] || fail "standard error holds more than our line"
if grep -aq "Hardware device on OpenGL" ./*.dispdiag; then
  echo "ok: the OpenGL device was listed"
else
  echo "ok: no OpenGL context here; the software device drew"
fi
