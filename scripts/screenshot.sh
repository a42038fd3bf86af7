#!/usr/bin/env bash
# Renders the installer's main window on a virtual display of its own and saves it as
# docs/screenshot.png: builds what is missing, packs the sample product under a Cyrillic
# name, starts Setup.exe under Wine, waits for its window (uidriver wait-window), grabs the
# screen, crops it to the window's rectangle and closes everything again.
#   scripts/screenshot.sh             on a virtual display of its own, on a free number
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/build/screenshot
out=$root/docs/screenshot.png
say() { echo "screenshot: $*" >&2; }

say "building Setup.exe and packing samples/product"
tools/make-distribution.sh samples/product "$work/dist" --name "Демо-программа" --dir-install "{pfile}{name}" \
  --build-dir "$root/build" >/dev/null
cmake --build build/dist-win32 --target uidriver progresshook -j "$(nproc)" >/dev/null
uidriver=$root/build/dist-win32/tests/harness/uidriver/uidriver.exe

read -r DISPLAY xvfb_pid < <(bash scripts/wine-session.sh xvfb)
export DISPLAY WINEPREFIX=$work/wineprefix
cleanup() {
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true  # the server of this prefix only
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# The prefix is made once (checked, not assumed), and its server runs apart from the pipes below.
bash scripts/wine-session.sh make-prefix "$WINEPREFIX"
bash scripts/wine-session.sh server "$WINEPREFIX"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
# There is no window manager on the virtual display: Wine draws the title bar and frame.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
# Output through a file: a pipe would be held by whatever Wine starts on the way.
wine "$uidriver" wait-window "$work/dist/Setup.exe" --timeout 120 </dev/null >"$work/window.txt" || true
rect=$(tr -d '\r' <"$work/window.txt" | sed -n 's/^window: //p')
[ -n "$rect" ] || { say "the main window did not appear"; exit 1; }
read -r left top width height <<<"$rect"
sleep 2  # the window is shown before it has painted all of itself
import -window root "$work/screen.png"
mkdir -p "$(dirname "$out")"
convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage "$out"
rm -f "$work/screen.png"
wine "$uidriver" close --timeout 60 >/dev/null || say "the window did not close"
say "wrote $out (${width}x${height})"
