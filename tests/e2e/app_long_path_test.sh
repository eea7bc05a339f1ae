#!/usr/bin/env bash
# The real program installed in a folder whose path is 300 bytes long, with
# the sample data beside it: it finds its data there and runs its title
# until SIGTERM ends it with 0. From a folder so deep that the path of a
# wad beside it passes the system's limit (though the program itself still
# runs), the wad is reported as too long to open, never as missing, and the
# program ends with 1.
# Usage: app_long_path_test.sh PROGRAM SAMPLE_DATA_TOOL
set -euo pipefail
sample_data=$(realpath "$2")
. "$(dirname "$0")/e2e_env.sh" "$1"
export SDL_VIDEODRIVER=dummy

# The program finds its folder through /proc/self/exe, which names the file
# itself and never a link to it: the program is hard-linked (copied where
# that fails) into the deep folders, made under the build tree so that a
# hard link can work.
base=$(mktemp -d "$(dirname "$program")/e2e-long-path.XXXXXX")
trap 'rm -rf "$base"; cleanup' EXIT

# A folder under $base whose path is $1 bytes long.
deep_folder() {
  local path=$base
  while [ $(( $1 - ${#path} )) -gt 100 ]; do path+=/$(printf 'd%.0s' {1..80}); done
  path+=/$(printf 'e%.0s' $(seq 1 $(( $1 - ${#path} - 1 ))))
  echo "$path"
}
install_in() {
  mkdir -p "$1"
  ln "$program" "$1/ostrevane" 2>/dev/null || cp "$program" "$1/ostrevane"
}

deep=$(deep_folder 300)
[ ${#deep} -eq 300 ] || fail "the folder is ${#deep} bytes, not 300"
install_in "$deep"
"$sample_data" "$deep" >/dev/null

# The title wad is open while it loads; a run that could not find it would
# have ended with 1 long before half a minute.
title_loaded() {
  ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$deep/Wads/T0I0M000.wad" ||
    [ $(( $(date +%s) - started )) -ge 30 ]
}
started=$(date +%s)
"$deep/ostrevane" 2>deep.err &
pid=$!
wait_for title_loaded 90
stop_started
[ ! -s deep.err ] || fail "the program from a 300-byte folder printed a failure"

# The program's own path stays under the limit; the wad's does not. The
# sample data is written there through relative paths, so the wad is there.
too_deep=$(deep_folder 4080)
install_in "$too_deep"
(cd "$too_deep" && "$sample_data" . >/dev/null)
status=0
(cd "$too_deep" && timeout 60 ./ostrevane) 2>too_long.err || status=$?
[ "$status" -eq 1 ] || fail "a wad out of reach exited with $status"
grep -q "^Can't find Wad: Wads/T0I0M000.wad cannot be opened: its path is too long for the system; looked in " \
  too_long.err || fail "the wad out of reach was not reported as too long"
echo "ok"
