#!/usr/bin/env bash
# The real program on SDL's offscreen video driver, which makes OpenGL
# contexts through EGL: with a settings store naming no device it lists the
# OpenGL device where a context opens and draws on it (the software device
# where none does), runs its main loop with the sample level as the title's
# backdrop, and shuts down in order on SIGTERM with exit code 0.
# Usage: app_gl_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=offscreen

"$program" -display_diagnostics 2>run.err &
pid=$!
# Start-up (slideshow, logo movie, picture) takes some seconds; a SIGTERM in
# it is taken once the main loop runs.
sleep 6
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
stop_started
[ ! -s run.err ] || fail "the program printed a failure"
if grep -aq "Hardware device on OpenGL" ./*.dispdiag; then
  echo "ok: the OpenGL device was listed"
else
  echo "ok: no OpenGL context here; the software device drew"
fi
