#!/usr/bin/env bash
# The demo: sets up the machine, builds, packs the sample product in samples/product with the
# distributor's command, and runs the installer under Wine.
#   - With a reachable $DISPLAY the installer's window opens there for you to use.
#   - Otherwise it runs on a virtual display of its own (Xvfb), where the demo presses
#     Install itself, and saves a picture of the window to build/demo/window.png.
# Either way it then prints the installed files and where they are.
#   scripts/demo.sh             as described
#   DEMO_HEADLESS=1 scripts/demo.sh   the virtual display even when $DISPLAY is set
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$root/build/demo
name="Демо-программа"
jobs=$(nproc)
say() { echo "demo: $*" >&2; }

say "checking the machine (scripts/setup-machine.sh)"
if [ "$(id -u)" = 0 ]; then bash scripts/setup-machine.sh; else sudo bash scripts/setup-machine.sh; fi

say "building and packing samples/product"
tools/make-distribution.sh samples/product "$work/dist" --name "$name" --dir-install "{pfile}{name}" \
  --build-dir "$root/build"
cmake --build build/dist-win32 --target uidriver -j "$jobs" >/dev/null
uidriver=$root/build/dist-win32/tests/harness/uidriver/uidriver.exe
setup_exe=$work/dist/Setup.exe

export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8  # the ANSI code page is then 1251

display_works() {
  [ -n "${DISPLAY:-}" ] || return 1
  if command -v xdpyinfo >/dev/null; then xdpyinfo >/dev/null 2>&1; else xwd -root -silent >/dev/null 2>&1; fi
}

xvfb_pid=""
cleanup() {
  # On the virtual display everything of this prefix ends with the demo; on yours, the file
  # browser that the installer may have opened stays.
  [ -z "$xvfb_pid" ] && return
  wineserver -k >/dev/null 2>&1 || true  # the server of this prefix only
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

interactive=1
if [ -n "${DEMO_HEADLESS:-}" ] || ! display_works; then
  interactive=0
  read -r DISPLAY xvfb_pid < <(bash scripts/wine-session.sh xvfb)
  export DISPLAY
  say "no usable display: running on the virtual display $DISPLAY"
fi

# The prefix is made once (checked, not assumed); its server runs apart from every pipe below, so
# none of Wine's background programs holds one open.
bash scripts/wine-session.sh make-prefix "$WINEPREFIX"
bash scripts/wine-session.sh server "$WINEPREFIX"

# The installer's default folder: {pfile}{name} with Windows on drive C.
folder_win="C:\\Program Files\\$name"
folder_unix=$(realpath -m "$(winepath -u "$folder_win" 2>/dev/null)")
rm -rf -- "$folder_unix"

if [ $interactive = 1 ]; then
  say "starting Setup.exe on $DISPLAY: press «Установить» to install"
  wine "$setup_exe" || true
else
  wine "$uidriver" wait-window "$setup_exe" --timeout 120 >"$work/window.txt"
  rect=$(tr -d '\r' <"$work/window.txt" | sed -n 's/^window: //p')
  shot=$work/window.png
  sleep 2  # the window is mapped before it has painted itself
  import -window root "$work/screen.png"
  if [ -n "$rect" ]; then
    read -r left top width height <<<"$rect"
    convert "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage "$shot"
  else
    cp "$work/screen.png" "$shot"
  fi
  rm -f "$work/screen.png"
  say "picture of the window: $shot"
  wine "$uidriver" close --timeout 60 >/dev/null || { say "uidriver close failed ($?)"; exit 1; }
  say "pressing Install"
  wine "$uidriver" install "$setup_exe" --no-open --timeout 120 >"$work/install.txt" ||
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
else
  say "nothing was installed into the default folder"
  echo "Nothing installed into $folder_win (Linux path: $folder_unix); a folder chosen in the window lies under $WINEPREFIX/drive_c" >&2
  exit 1
fi
