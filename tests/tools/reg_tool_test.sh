#!/bin/sh
# The settings tool against a store of its own: set, read back, refuse, and
# one exit status with its reason for each kind of failure.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export OSTREVANE_REGISTRY="$dir/registry.txt"

check() { [ "$1" = "$2" ] || { echo "expected '$2', got '$1'"; exit 1; }; }

# expect STATUS TEXT ARGS...: the tool ends with STATUS and says TEXT on
# standard error.
expect() {
    want=$1 text=$2
    shift 2
    status=0
    "$tool" "$@" >/dev/null 2>"$dir/err" || status=$?
    check "$status" "$want"
    grep -qF -- "$text" "$dir/err" || { echo "$*: '$text' not in '$(cat "$dir/err")'"; exit 1; }
}

check "$("$tool" path)" "$dir/registry.txt"
"$tool" set HDPath "/data/with space/"
"$tool" set-dword Quality 0x10
"$tool" set-dword SoftwareQuality 7
check "$("$tool" get hdpath)" "/data/with space/"
check "$("$tool" get Quality)" "16"
grep -q "^Quality	dword	0x00000010$" "$dir/registry.txt"

expect 1 'no value "Missing"' get Missing
expect 2 "exit status:" frobnicate
expect 2 "usage:" get
expect 3 "not a 32-bit word" set-dword Quality 4294967296
check "$("$tool" get Quality)" "16"
# 2046 bytes of text is the most that reads back.
long=$(head -c 2046 /dev/zero | tr '\0' x)
expect 3 "too long" set Long "${long}x"
"$tool" set Long "$long"
check "$("$tool" get Long)" "$long"
printf 'Hand\tsz\t%sx\n' "$long" >>"$dir/registry.txt"
expect 4 'value "Hand" is too long' get Hand

# A store that cannot be read is no missing value, and is never written.
mkfifo "$dir/fifo"
{ echo "OSTREVANE-REGISTRY 1"; head -c 1048576 /dev/zero | tr '\0' '#'; } >"$dir/big.txt"
printf 'OSTREVANE-REGISTRY 2\n' >"$dir/v2.txt"
export OSTREVANE_REGISTRY="$dir/fifo"
expect 5 "settings store $dir/fifo: not a regular file" get Quality
expect 5 "settings store $dir/fifo: not a regular file" set Quality 1
export OSTREVANE_REGISTRY=/dev/zero
expect 5 "/dev/zero: not a regular file" get Quality
export OSTREVANE_REGISTRY="$dir/big.txt"
expect 5 "big.txt: larger than 1 MB" get Quality
export OSTREVANE_REGISTRY="$dir/v2.txt"
expect 5 "written by another version" set Quality 1
check "$(cat "$dir/v2.txt")" "OSTREVANE-REGISTRY 2"

# A file where a folder should be: nothing to read, nothing can be written.
echo x >"$dir/file"
export OSTREVANE_REGISTRY="$dir/file/registry.txt"
expect 1 'no value' get Quality
expect 6 "cannot be written: $dir/file: Not a directory" set Quality 1

# No variable and no home folder: no store at all.
printf '#!/bin/sh\nexec env -u OSTREVANE_REGISTRY -u XDG_CONFIG_HOME -u HOME "%s" "$@"\n' "$tool" >"$dir/nohome"
chmod +x "$dir/nohome"
tool="$dir/nohome"
expect 7 "no store path" path
expect 7 "no settings store" get Quality
expect 7 "no settings store" set-dword Quality 1
