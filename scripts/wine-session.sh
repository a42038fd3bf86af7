#!/usr/bin/env bash
# Wine prefixes and sessions for our Windows programs: made once, started apart from every pipe,
# ended by whoever started them. The one way this repository runs a Windows program: the tests
# (through their emulator, build/win32/wine-run.sh), the benchmarks, the demo and the picture of
# the window all run theirs with "run".
#
#   wine-session.sh make-template DIR
#       A prefix made by wineboot once, with the settings that make Wine behave like a desktop
#       that never waits: no window-manager handshake (Managed=N; without a window manager each
#       window shown or hidden waits up to 2 s), names beginning with a dot not hidden (as on
#       Windows), no crash dialog waiting for a person. Idempotent: DIR/.complete marks it done.
#   wine-session.sh make-prefix PREFIX [TEMPLATE]
#       PREFIX as a copy of TEMPLATE (made first if missing), or made like a template itself.
#   wine-session.sh run PREFIX TEMPLATE KEEPER_EXE -- PROGRAM [ARGS...]
#       Runs PROGRAM in PREFIX, in the prefix's session: a virtual display of its own (or the
#       display WINE_SESSION_DISPLAY names, which the session then uses and never ends) and a
#       live desktop (KEEPER_EXE), both started on first use, apart from every pipe, and ended
#       together after 10 idle minutes (no run for that long) or by "stop". The program's output
#       passes through files, so nothing Wine leaves running can hold the caller's pipes open.
#       Exit code: the program's.
#   wine-session.sh display PREFIX
#       Prints the display of PREFIX's running session (":3"), for a program of the host that
#       looks at its windows (a picture of the screen).
#   wine-session.sh alive PREFIX...
#       Prints those of the prefixes whose session is running, one a line.
#   wine-session.sh stop PREFIX...
#       Ends each prefix's session (its programs, server, desktop and display) and waits until
#       they are gone.
#   wine-session.sh end-idle DIR
#       Ends the sessions of the prefixes in DIR (a build's Wine folder) that no program runs in;
#       one in use ends itself once idle. The end of a CTest run of the build (its fixture).
#
# A session is one process group owned by a small native program, wine-sessiond
# (tests/harness/sessiond, a host tool of the Windows build: <build>/sessiond/wine-sessiond):
# it starts the display and the desktop apart from the caller's pipes, holds the session's lock,
# ends the whole group when told to or when idle, and reaps it. This script is its driver, and
# the prefixes' maker. WINE_SESSIOND names the supervisor (the build's emulator and its tests
# set it); without it, "display", "alive" and "stop" use the one that started the prefix's
# running session (a prefix with none has no session to look at or end).
set -euo pipefail

idle_seconds=600
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

session_env() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8  # the ANSI code page is then 1251
}

die() { echo "wine-session: $*" >&2; exit 2; }

# Wine takes absolute prefixes only.
abs() { realpath -m -- "$1"; }

# win_path: the Windows form of an absolute host path.
source "$root/scripts/wine-path.sh"

# The supervisor named by WINE_SESSIOND, else the one recorded by the running session of the
# prefix $1 (when given); "" when there is neither.
supervisor_of() {
  if [ -n "${WINE_SESSIOND:-}" ]; then
    [ -x "$WINE_SESSIOND" ] || die "no supervisor at $WINE_SESSIOND (build the target wine_sessiond)"
    printf '%s\n' "$WINE_SESSIOND"
  elif [ -n "${1:-}" ] && [ -x "$1.session/supervisor" ]; then
    printf '%s\n' "$1.session/supervisor"
  fi
}

# The supervisor WINE_SESSIOND names, which must be given.
named_supervisor() {
  local bin
  bin=$(supervisor_of) || exit $?
  [ -n "$bin" ] || die "WINE_SESSIOND does not name the supervisor (<build>/sessiond/wine-sessiond, a host tool of the Windows build)"
  printf '%s\n' "$bin"
}
sessiond() { local bin; bin=$(named_supervisor) || exit $?; "$bin" "$@"; }

# Runs the supervisor of a prefix's session for "$2..." on it; nothing when none is known, as the
# prefix then has no session.
sessiond_of() {
  local prefix=$1 bin
  shift
  bin=$(supervisor_of "$prefix") || exit $?
  [ -z "$bin" ] || "$bin" "$@"
}

make_template() {
  local dir
  dir=$(abs "$1")
  [ -f "$dir/.complete" ] && return 0
  mkdir -p "$(dirname "$dir")"
  (
    flock -x 8
    [ -f "$dir/.complete" ] && exit 0
    echo "wine-session: making the Wine prefix $dir (once; it takes a while)" >&2
    rm -rf "$dir.new"
    mkdir -p "$dir.new"
    export WINEPREFIX=$dir.new
    # The prefix's server runs apart from every pipe, and ends with this step however it ends.
    trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
    wineboot -i </dev/null >/dev/null 2>&1 || die "wineboot failed for $dir"
    sessiond server "$dir.new"
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 &&
      wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null 2>&1 &&
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 ||
      die "setting the prefix's registry failed for $dir"
    # The registry is on disk once the server has ended.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    trap - EXIT
    # The title bar's buttons are glyphs of the Marlett font (Debian package fonts-wine); without
    # it they show as the letters "0 1 r".
    [ ! -f /usr/share/wine/fonts/marlett.ttf ] || cp /usr/share/wine/fonts/marlett.ttf "$dir.new/drive_c/windows/Fonts/"
    grep -q '"Managed"="N"' "$dir.new/user.reg" && grep -q '"ShowDotFiles"="Y"' "$dir.new/user.reg" ||
      die "the prefix's settings did not reach $dir.new/user.reg"
    touch "$dir.new/.complete"
    rm -rf "$dir"
    mv "$dir.new" "$dir"
  ) 8>"$dir.lock" || exit $?
}

make_prefix() {
  local prefix template=${2:-}
  prefix=$(abs "$1")
  [ -z "$template" ] || template=$(abs "$template")
  [ -f "$prefix/.complete" ] && return 0
  if [ -z "$template" ]; then
    make_template "$prefix"
    return
  fi
  make_template "$template"
  (
    flock -x 8
    [ -f "$prefix/.complete" ] && exit 0
    rm -rf "$prefix" "$prefix.new"
    # The system folders are only read: hard links keep each copy small and quick.
    mkdir -p "$prefix.new"
    cp -a "$template"/. "$prefix.new"/ || die "copying $template failed"
    local sys
    for sys in system32 syswow64; do
      if [ -d "$template/drive_c/windows/$sys" ]; then
        rm -rf "$prefix.new/drive_c/windows/$sys"
        cp -al "$template/drive_c/windows/$sys" "$prefix.new/drive_c/windows/$sys" || die "linking $sys failed"
      fi
    done
    mv "$prefix.new" "$prefix"
  ) 8>"$prefix.lock" || exit $?
}

run() {
  local prefix template keeper=$3
  prefix=$(abs "$1") template=$(abs "$2")
  shift 3
  [ "${1:-}" = -- ] && shift
  [ $# -gt 0 ] || die "run: no program given"
  [ -f "$keeper" ] || die "run: no desktop keeper at $keeper (build the target desktop_keeper)"
  session_env
  make_prefix "$prefix" "$template"
  local state=$prefix.session display supervisor on=()
  supervisor=$(named_supervisor) || exit $?
  [ -z "${WINE_SESSION_DISPLAY:-}" ] || on=(--display "$WINE_SESSION_DISPLAY")
  display=$("$supervisor" open "$prefix" "$idle_seconds" "${on[@]}" -- wine "$keeper" "$(win_path "$state/ready")")
  # Who to ask later about the session, for a caller that does not name the supervisor.
  ln -sfn "$(realpath -- "$supervisor")" "$state/supervisor"
  export WINEPREFIX=$prefix DISPLAY=$display

  local out err rc=0
  out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") && err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") ||
    die "no temporary files"
  trap 'rm -f "$out" "$err"' EXIT
  # Shared lock for the run: the session is not ended under it (neither idle nor by end-idle).
  # flock -o keeps the lock out of the program and of whatever it leaves running.
  flock -s -o "$state/lock" wine "$@" </dev/null >"$out" 2>"$err" || rc=$?
  cat "$out"
  cat "$err" >&2
  exit $rc
}

cmd=${1:-}
shift || true
case $cmd in
  make-template) session_env; make_template "$@" ;;
  make-prefix) session_env; make_prefix "$@" ;;
  run) run "$@" ;;
  display)
    [ $# = 1 ] || die "display: one prefix"
    p=$(abs "$1") && bin=$(supervisor_of "$p") && [ -n "$bin" ] || die "no session of $1 is running"
    "$bin" display "$p" ;;
  alive) for p in "$@"; do p=$(abs "$p"); sessiond_of "$p" alive "$p"; done ;;
  stop) session_env; for p in "$@"; do p=$(abs "$p"); sessiond_of "$p" stop "$p"; done ;;
  end-idle) session_env; sessiond end-idle "$(abs "$1")" ;;
  *) die "usage: wine-session.sh make-template|make-prefix|run|display|alive|stop|end-idle ... (see the script's head)" ;;
esac
