#!/usr/bin/env bash
# Renders the installer's main window on a virtual display of its own and saves it as
# docs/screenshot.png: builds what is missing, packs the sample product under a Cyrillic
# name, starts Setup.exe under Wine, waits for its window (uidriver wait-window), grabs the
# screen, crops it to the window's rectangle and closes everything again.
#   scripts/screenshot.sh             display :94
#   SCREENSHOT_DISPLAY=:96 scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/build/screenshot
out=$root/docs/screenshot.png
display=${SCREENSHOT_DISPLAY:-:94}
say() { echo "screenshot: $*" >&2; }

say "building Setup.exe and packing samples/product"
tools/make-distribution.sh samples/product "$work/dist" --name "Демо-программа" --dir-install "{pfile}{name}" >/dev/null
cmake --build build/dist-win32 --target uidriver progresshook -j "$(nproc)" >/dev/null
uidriver=$root/build/dist-win32/tools/uidriver/uidriver.exe

num=${display#:}
if [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; then
  say "display $display is taken; choose another with SCREENSHOT_DISPLAY"
  exit 1
fi
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8  # the ANSI code page is then 1251
cleanup() {
  wineserver -k >/dev/null 2>&1 || true  # the server of this prefix only
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$num" ] && break; sleep 0.1; done

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX (once; it takes a while)"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  # There is no window manager on the virtual display: Wine draws the title bar and frame.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
fi
# The title bar's buttons are glyphs of the Marlett font (Debian package fonts-wine); without
# it in the prefix they show as the letters "0 1 r".
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -f "$marlett" ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
  cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
fi

rect=$(wine "$uidriver" wait-window "$work/dist/Setup.exe" --timeout 120 | tr -d '\r' | sed -n 's/^window: //p')
[ -n "$rect" ] || { say "the main window did not appear"; exit 1; }
read -r left top width height <<<"$rect"
sleep 2  # the window is shown before it has painted all of itself
import -window root "$work/screen.png"
mkdir -p "$(dirname "$out")"
convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage "$out"
rm -f "$work/screen.png"
wine "$uidriver" close --timeout 60 >/dev/null || say "the window did not close"
say "wrote $out (${width}x${height})"
