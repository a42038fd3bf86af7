#!/usr/bin/env bash
# Renders the installer's main window and saves it as docs/screenshot.png: builds what is
# missing, packs the sample product under a Cyrillic name, starts Setup.exe under Wine in a
# session of its own (scripts/wine-session.sh, on the session's virtual display), waits for its
# window (uidriver wait-window), grabs the screen, crops it to the window's rectangle and ends
# the session again.
#   scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/build/screenshot
out=$root/docs/screenshot.png
say() { echo "screenshot: $*" >&2; }
source scripts/sample-session.sh

say "building Setup.exe and packing samples/product"
mkdir -p "$work"
sample_session screenshot "$work/dist" 2>"$work/build.log" || { cat "$work/build.log" >&2; exit 1; }
unset WINE_SESSION_DISPLAY
trap end_session EXIT

# There is no window manager on the virtual display: Wine draws the title bar and frame.
in_session reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
mkdir -p "$(dirname "$out")"
window_picture "$work/dist/Setup.exe" "$out" || { say "the main window did not appear"; exit 1; }
in_session "$uidriver" close --timeout 60 >/dev/null || say "the window did not close"
say "wrote $out ($window_size)"
