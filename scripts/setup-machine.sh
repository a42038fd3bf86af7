#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine (run as root).
# Idempotent: when every tool is present it returns at once.
set -euo pipefail

# The packages still missing, in need (and wine_ok=0 when Wine with its 32-bit half is).
find_missing() {
  need=()
  command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686)
  command -v cmake >/dev/null || need+=(cmake)
  command -v ninja >/dev/null || need+=(ninja-build)
  command -v clang++ >/dev/null || need+=(clang)
  command -v clang-format >/dev/null || need+=(clang-format)
  [ -d /usr/src/googletest ] || need+=(googletest)
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v xwd >/dev/null || need+=(x11-apps)
  command -v convert >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick || need+=(imagemagick)
  command -v python3 >/dev/null || need+=(python3)
  command -v flock >/dev/null && command -v setsid >/dev/null || need+=(util-linux)
  # Authenticode signing of distributions, and the throwaway certificates of its tests.
  command -v osslsigncode >/dev/null || need+=(osslsigncode)
  command -v openssl >/dev/null || need+=(openssl)
  # BLAKE3's C sources, built into the payload digests, and b3sum, the independent tool the
  # tests check those digests with.
  compgen -G '/usr/share/cargo/registry/blake3-*/c/blake3.h' >/dev/null || need+=(librust-blake3-dev)
  command -v b3sum >/dev/null || need+=(b3sum)
  # Wine's own fonts (title-bar symbols) for the pictures of the window.
  dpkg -s fonts-wine >/dev/null 2>&1 || need+=(fonts-wine)
  locale -a 2>/dev/null | grep -qi '^ru_RU.utf8$' || need+=(locales)
  wine_ok=1
  { command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1; } || wine_ok=0
}

find_missing
if [ ${#need[@]} -eq 0 ] && [ $wine_ok -eq 1 ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if [ $wine_ok -eq 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  need+=(wine wine32:i386)
fi
# A mirror's passing failure is tried again before the set-up gives up.
retry() {
  local n
  for n in 1 2 3; do
    "$@" && return 0
    echo "setup-machine: '$*' failed (try $n of 3)" >&2
    sleep $((n * 5))
  done
  return 1
}
retry apt-get update -qq
retry apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null

if ! locale -a 2>/dev/null | grep -qi '^ru_RU.utf8$'; then
  sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

# Checked, not assumed: every tool is there now.
find_missing
if [ ${#need[@]} -ne 0 ] || [ $wine_ok -eq 0 ]; then
  echo "setup-machine: still missing after the installation: ${need[*]} $([ $wine_ok = 1 ] || echo wine wine32:i386)" >&2
  exit 1
fi
