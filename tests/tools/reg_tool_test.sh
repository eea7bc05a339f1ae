#!/bin/sh
# The settings tool against a store of its own: set, read back, refuse.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export OSTREVANE_REGISTRY="$dir/registry.txt"

check() { [ "$1" = "$2" ] || { echo "expected '$2', got '$1'"; exit 1; }; }

check "$("$tool" path)" "$dir/registry.txt"
"$tool" set HDPath "/data/with space/"
"$tool" set-dword Quality 0x10
"$tool" set-dword SoftwareQuality 7
check "$("$tool" get hdpath)" "/data/with space/"
check "$("$tool" get Quality)" "16"
if "$tool" get Missing 2>/dev/null; then echo "a missing value was found"; exit 1; fi
if "$tool" set-dword Quality 4294967296 2>/dev/null; then echo "an over-large word was stored"; exit 1; fi
check "$("$tool" get Quality)" "16"
grep -q "^Quality	dword	0x00000010$" "$dir/registry.txt"
