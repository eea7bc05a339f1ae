#!/usr/bin/env bash
# The real program installed in a folder whose path is 300 bytes long, with
# the sample data beside it: it finds its data there and runs its title
# until SIGTERM ends it with 0. From a folder so deep that the path of a
# wad beside it passes the system's limit (though the program itself still
# runs), the wad is reported as too long to open, never as missing, and the
# program ends with 1. From a folder of 4,086 bytes the program's own path
# passes the limit, so its folder cannot be known: the load failure says so
# (never that the wad is missing) and where else it looked, and the program
# ends with 1; with "HDPath" naming that folder by a path that fits (".")
# the data are found there and the title runs. Skipped (77) without
# inotifywait.
# Usage: app_long_path_test.sh PROGRAM SAMPLE_DATA_TOOL
set -euo pipefail
sample_data=$(realpath "$2")
. "$(dirname "$0")/e2e_env.sh" "$1"
command -v inotifywait >/dev/null || { echo "skipped: no inotifywait"; exit 77; }
export SDL_VIDEODRIVER=dummy

# The program finds its folder through /proc/self/exe, which names the file
# itself and never a link to it: the program is hard-linked (copied where
# that fails) into the deep folders, made under the build tree so that a
# hard link can work.
base=$(mktemp -d "$(dirname "$program")/e2e-long-path.XXXXXX")
watcher=
stop_watch() {
  [ -z "$watcher" ] || { kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null; } || true
  watcher=
}
trap 'stop_watch; rm -rf "$base"; cleanup' EXIT

# A folder under $base whose path is $1 bytes long.
deep_folder() {
  local path=$base
  while [ $(( $1 - ${#path} )) -gt 100 ]; do path+=/$(printf 'd%.0s' {1..80}); done
  path+=/$(printf 'e%.0s' $(seq 1 $(( $1 - ${#path} - 1 ))))
  echo "$path"
}
# From inside the folder: the program's path there may pass the limit.
install_in() {
  mkdir -p "$1"
  (cd "$1" && { ln "$program" ostrevane 2>/dev/null || cp "$program" ostrevane; })
}
# The title wad is open only while it loads, too briefly for a look at the
# program's descriptors to be sure of seeing it: the wads read are watched.

deep=$(deep_folder 300)
[ ${#deep} -eq 300 ] || fail "the folder is ${#deep} bytes, not 300"
install_in "$deep"
"$sample_data" "$deep" >/dev/null

watch_wads "$deep"
"$deep/ostrevane" 2>deep.err &
pid=$!
wait_for "read_wad T0I0M000.wad"
stop_started
stop_watch
[ ! -s deep.err ] || fail "the program from a 300-byte folder printed a failure"

# The program's own path stays under the limit; the wad's does not. The
# sample data is written there through relative paths, so the wad is there.
too_deep=$(deep_folder 4080)
install_in "$too_deep"
(cd "$too_deep" && "$sample_data" . >/dev/null)
status=0
(cd "$too_deep" && timeout "$stall" ./ostrevane) 2>too_long.err || status=$?
[ "$status" -eq 1 ] || fail "a wad out of reach exited with $status"
grep -q "^Can't find Wad: Wads/T0I0M000.wad cannot be opened: its path is too long for the system; looked in " \
  too_long.err || fail "the wad out of reach was not reported as too long"

# The program's own path is 4,096 bytes with its name: one past the limit.
unknown=$(deep_folder 4086)
[ ${#unknown} -eq 4086 ] || fail "the folder is ${#unknown} bytes, not 4086"
install_in "$unknown"
(cd "$unknown" && "$sample_data" . >/dev/null)
status=0
(cd "$unknown" && timeout "$stall" ./ostrevane) 2>unknown.err || status=$?
[ "$status" -eq 1 ] || fail "a program whose folder cannot be known exited with $status"
grep -qxF "Can't find Wad: Wads/T0I0M000.wad cannot be looked for beside the program: the program's folder cannot \
be known (its path is longer than the system allows); looked in (no program folder), HDPath not set, CDPath not set" \
  unknown.err || fail "the unknown program folder was not reported"

# "HDPath" as "." names the same folder by a path that fits.
printf 'OSTREVANE-REGISTRY 1\n[Software\\Marbeck Interactive\\Ostrevane\\1.0]\nHDPath\tsz\t.\n' >"$OSTREVANE_REGISTRY"
watch_wads "$unknown"
(cd "$unknown" && exec env ./ostrevane) 2>hdpath.err &
pid=$!
wait_for "read_wad T0I0M000.wad"
stop_started
stop_watch
# A sanitizer's runtime notes that it cannot read the program's name either.
! grep -v "^==[0-9]*==WARNING: reading executable name failed" hdpath.err ||
  fail "the program found through HDPath printed a failure"
echo "ok"
