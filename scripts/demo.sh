#!/usr/bin/env bash
# The demo: sets up the machine, builds, packs the sample product in samples/product with the
# distributor's command, and runs the installer under Wine, in a Wine session of the demo's own
# (scripts/wine-session.sh, as the tests run theirs).
#   - With a reachable $DISPLAY the installer's window opens there for you to use. The session
#     (and the folder window the installer may open) then stays until it has been idle for ten
#     minutes, or until "scripts/wine-session.sh stop build/dist-win32/wine/demo".
#   - Otherwise it runs on a virtual display of the session's own (Xvfb), where the demo presses
#     Install itself, saves a picture of the window to build/demo/window.png, and ends the
#     session: nothing of it is left running.
# Either way it then prints the installed files and where they are.
#   scripts/demo.sh             as described
#   DEMO_HEADLESS=1 scripts/demo.sh   the virtual display even when $DISPLAY is set
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/build/demo
name="Демо-программа"
say() { echo "demo: $*" >&2; }
source scripts/sample-session.sh

say "checking the machine (scripts/setup-machine.sh)"
if [ "$(id -u)" = 0 ]; then bash scripts/setup-machine.sh; else sudo bash scripts/setup-machine.sh; fi

say "building and packing samples/product"
mkdir -p "$work"
sample_session demo "$work/dist"

display_works() {
  [ -n "${DISPLAY:-}" ] || return 1
  if command -v xdpyinfo >/dev/null; then xdpyinfo >/dev/null 2>&1; else xwd -root -silent >/dev/null 2>&1; fi
}

interactive=1
if [ -n "${DEMO_HEADLESS:-}" ] || ! display_works; then
  interactive=0
  unset WINE_SESSION_DISPLAY
  say "no usable display: running on a virtual display of the session's own"
else
  export WINE_SESSION_DISPLAY=$DISPLAY
fi
# A session an earlier demo left (on another display, perhaps) is not this one's.
end_session
[ $interactive = 1 ] || trap end_session EXIT

# The installer's default folder: {pfile}{name} with Windows on drive C.
folder_win="C:\\Program Files\\$name"
folder_unix=$(realpath -m "$(in_session winepath -u "$folder_win" 2>/dev/null | tr -d '\r')")
rm -rf -- "$folder_unix"

if [ $interactive = 1 ]; then
  say "starting Setup.exe on $DISPLAY: press «Установить» to install"
  in_session "$setup_exe" || true
else
  shot=$work/window.png
  window_picture "$setup_exe" "$shot" || say "no main window was found: the picture is of the whole screen"
  say "picture of the window: $shot"
  in_session "$uidriver" close --timeout 60 >/dev/null || { say "uidriver close failed ($?)"; exit 1; }
  say "pressing Install"
  in_session "$uidriver" install "$setup_exe" --no-open --timeout 120 >"$work/install.txt" ||
    say "the installer ended with exit code $?"
  tr -d '\r' <"$work/install.txt" | sed 's/^/uidriver: /' >&2
fi

if [ -d "$folder_unix" ]; then
  say "installed files:"
  (cd "$folder_unix" && find . -type f | sort | sed 's|^\./|  |')
  # Everything but the options resource, which mkdat stored in code page 1251, is the product.
  if diff -r -x options.setup.txt samples/product "$folder_unix" >/dev/null; then
    say "every file matches samples/product byte for byte"
  else
    say "the installed files differ from samples/product:"
    diff -rq -x options.setup.txt samples/product "$folder_unix" >&2 || true
  fi
  echo "Installed into $folder_win (Linux path: $folder_unix)"
  [ $interactive = 0 ] ||
    say "the Wine session on $DISPLAY ends once idle for ten minutes, or now with: scripts/wine-session.sh stop $session_prefix"
else
  say "nothing was installed into the default folder"
  echo "Nothing installed into $folder_win (Linux path: $folder_unix); a folder chosen in the window lies under $session_prefix/drive_c" >&2
  exit 1
fi
