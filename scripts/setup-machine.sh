#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine (run as root).
# Idempotent: when every tool is present it returns at once.
set -euo pipefail

need=()
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v clang++ >/dev/null || need+=(clang)
[ -d /usr/src/googletest ] || need+=(googletest)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xwd >/dev/null || need+=(x11-apps)
command -v convert >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick || need+=(imagemagick)
command -v python3 >/dev/null || need+=(python3)
command -v osslsigncode >/dev/null || need+=(osslsigncode)
# Wine's own fonts (title-bar symbols) for the pictures of the window.
dpkg -s fonts-wine >/dev/null 2>&1 || need+=(fonts-wine)
locale -a 2>/dev/null | grep -qi '^ru_RU.utf8$' || need+=(locales)
wine_ok=1
{ command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1; } || wine_ok=0

if [ ${#need[@]} -eq 0 ] && [ $wine_ok -eq 1 ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if [ $wine_ok -eq 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  need+=(wine wine32:i386)
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null

if ! locale -a 2>/dev/null | grep -qi '^ru_RU.utf8$'; then
  sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
