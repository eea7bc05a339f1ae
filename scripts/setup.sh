#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine,
# as root or through sudo. Safe to run again: when everything is present it
# does nothing and prints nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libopenal-dev
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libavformat-dev libavcodec-dev libswresample-dev
  libswscale-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  locales
  xvfb xauth xdotool inotify-tools
  # A FUSE pass-through mount for the lock tests on FUSE file systems.
  bindfs fuse3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A locale with a decimal comma: the settings tests check that the numbers
# in the settings file do not follow the process locale.
need_locale=true
locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' && need_locale=false
[ ${#missing[@]} -eq 0 ] && ! $need_locale && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    needed=("${missing[@]}")
    $need_locale && needed+=("the de_DE.UTF-8 locale")
    echo "scripts/setup.sh: installing needs root or sudo; missing: ${needed[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

if $need_locale; then
  # Listed in /etc/locale.gen, the locale survives the next locale-gen run
  # (the package's own, on an upgrade), which rebuilds only what is listed.
  if ! grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen >/dev/null
fi
