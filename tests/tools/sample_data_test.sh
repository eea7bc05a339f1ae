#!/bin/sh
# The sample data builder writes the level and the default animations into
# DIR/Wads, the same bytes every time, and refuses a missing argument.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" "$dir/a"
"$tool" "$dir/b"
for f in T0L0M000.wad DEFANIM.WAD; do
  test -s "$dir/a/Wads/$f" || { echo "missing $f"; exit 1; }
  cmp "$dir/a/Wads/$f" "$dir/b/Wads/$f"
done
if "$tool" 2>/dev/null; then echo "ran without a folder"; exit 1; fi
ls "$dir/a/Wads" | grep -q tmp && { echo "temporary file left"; exit 1; }
exit 0
