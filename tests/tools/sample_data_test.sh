#!/bin/sh
# The sample data builder writes the levels and the default animations into
# DIR/Wads and the pictures into DIR, the same bytes every time; it prints its usage for -h and
# --help, and refuses a missing argument and anything that looks like an
# option, making nothing.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" "$dir/a"
"$tool" "$dir/b"
for f in T0L0M000.wad T6L6M002.wad DEFANIM.WAD FESOUND.WAD; do
  test -s "$dir/a/Wads/$f" || { echo "missing $f"; exit 1; }
  cmp "$dir/a/Wads/$f" "$dir/b/Wads/$f"
done
# The front end's wads, the levels of a new game and the attract demos.
for f in T6L6M001.wad T0I0M999.wad T0I0M998.wad T1L1M001.wad T1L1M002.wad \
         T1L1M001.DEM T1L2M001.wad T1L2M001.DEM T1L7M002.wad T1L7M002.DEM; do
  test -s "$dir/a/Wads/$f" || { echo "missing $f"; exit 1; }
  cmp "$dir/a/Wads/$f" "$dir/b/Wads/$f"
done
for f in T100.COR T111.COR T112.COR T121.COR 111.COR 112.COR GAMEOVER.COR osvlogo.cor TEST9.TLE CREDITS.TXT; do
  test -s "$dir/a/$f" || { echo "missing $f"; exit 1; }
  cmp "$dir/a/$f" "$dir/b/$f"
done
for d in "$dir/a/Wads" "$dir/a"; do
  ls -A "$d" | grep -q tmp && { echo "temporary file left in $d"; exit 1; }
done

# Run from an empty folder, so that anything made shows.
mkdir "$dir/cwd"
cd "$dir/cwd"
for opt in -h --help; do
  "$tool" "$opt" >out 2>err || { echo "$opt failed"; exit 1; }
  grep -q "^usage: ostrevane-sample-data DIR" out || { echo "$opt printed no usage"; exit 1; }
  test ! -s err || { echo "$opt wrote to standard error"; exit 1; }
  rm out err
  test -z "$(ls -A)" || { echo "$opt made: $(ls -A)"; exit 1; }
done
for args in "" "-x" "--out" "-" "--help extra"; do
  # shellcheck disable=SC2086  # each case is split into its words on purpose
  if "$tool" $args >out 2>err; then echo "ran with '$args'"; exit 1; fi
  grep -q "^usage:" err || { echo "no usage for '$args'"; exit 1; }
  rm out err
  test -z "$(ls -A)" || { echo "'$args' made: $(ls -A)"; exit 1; }
done
"$tool" ./-dash
test -s ./-dash/Wads/DEFANIM.WAD || { echo "./-dash was not written"; exit 1; }
exit 0
