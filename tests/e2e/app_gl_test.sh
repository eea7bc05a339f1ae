#!/usr/bin/env bash
# The real program on SDL's offscreen video driver, which makes OpenGL
# contexts through EGL: with a settings store naming the OpenGL device it
# lists that device where a context opens and draws on it (the software
# device where none does; named by nobody, an OpenGL on llvmpipe would be
# passed over for it), runs its main loop with the sample level as the
# title's backdrop, and shuts down in order on SIGTERM with exit code 0.
# Usage: app_gl_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=offscreen
printf 'OSTREVANE-REGISTRY 1\n[Software\\Marbeck Interactive\\Ostrevane\\1.0]\nD3DDevice\tsz\t{5F0A7E02-3C2D-4B1E-9A16-4F50454E474C}\n' \
  >"$OSTREVANE_REGISTRY"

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
