#!/usr/bin/env bash
# Wine prefixes and sessions for our Windows programs: made once, started apart from every pipe,
# ended by whoever started them.
#
#   wine-session.sh make-template DIR
#       A prefix made by wineboot once, with the settings that make Wine behave like a desktop
#       that never waits: no window-manager handshake (Managed=N; without a window manager each
#       window shown or hidden waits up to 2 s), names beginning with a dot not hidden (as on
#       Windows), no crash dialog waiting for a person. Idempotent: DIR/.complete marks it done.
#   wine-session.sh make-prefix PREFIX [TEMPLATE]
#       PREFIX as a copy of TEMPLATE (made first if missing), or made like a template itself.
#   wine-session.sh run PREFIX TEMPLATE KEEPER_EXE -- PROGRAM [ARGS...]
#       Runs PROGRAM in PREFIX, in the prefix's session: a virtual display of its own and a live
#       desktop (KEEPER_EXE), both started on first use, apart from every pipe, and ended by
#       themselves after 10 idle minutes or by "stop". The program's output passes through files,
#       so nothing Wine leaves running can hold the caller's pipes open. Exit code: the program's.
#   wine-session.sh server PREFIX
#       Starts PREFIX's server apart from every pipe (checked: one already running is fine).
#   wine-session.sh xvfb
#       Starts a virtual display on a free number, detached from every pipe, waits until it
#       accepts clients and prints "DISPLAY PID" (":3 12345"); the caller ends it by its PID.
#   wine-session.sh alive PREFIX...
#       Prints those of the prefixes whose session is running, one a line.
#   wine-session.sh stop PREFIX...
#       Ends each prefix's programs and server, and the session's display once its runs are over.
#   wine-session.sh end-idle DIR
#       Ends the sessions of the prefixes in DIR (a build's Wine folder) that no program runs in;
#       one in use ends itself once idle. The end of a CTest run of the build (its fixture).
set -euo pipefail

idle_seconds=600

session_env() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8  # the ANSI code page is then 1251
}

die() { echo "wine-session: $*" >&2; exit 2; }

# Wine takes absolute prefixes only.
abs() { realpath -m -- "$1"; }

# win_path: the Windows form of an absolute host path.
source "$(dirname "${BASH_SOURCE[0]}")/wine-path.sh"

# Starts the server of $WINEPREFIX with its standard handles on the null device.
start_server() {
  local rc=0
  wineserver -p </dev/null >/dev/null 2>&1 || rc=$?
  # 2: a server of this prefix is already running, which is what we want.
  [ $rc = 0 ] || [ $rc = 2 ] || die "wineserver -p failed for $WINEPREFIX (exit code $rc)"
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
    wineboot -i </dev/null >/dev/null 2>&1 || die "wineboot failed for $dir"
    start_server
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 &&
      wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null 2>&1 &&
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 ||
      die "setting the prefix's registry failed for $dir"
    # The registry is on disk once the server has ended.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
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

session_alive() {
  local state=$1 pid
  [ -f "$state/ready" ] && [ -s "$state/display" ] && [ -s "$state/keeper.pid" ] || return 1
  pid=$(cat "$state/keeper.pid" 2>/dev/null) || return 1
  kill -0 "$pid" 2>/dev/null
}

# Starts Xvfb on the first free display number (it picks it itself: no race with another
# caller), detached; prints "DISPLAY PID" once the display is up.
start_xvfb() {
  local numfile pid n
  numfile=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX") || die "no temporary file"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" </dev/null >/dev/null 2>&1 &
  pid=$!
  for n in $(seq 300); do [ -s "$numfile" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  n=$(tr -dc 0-9 <"$numfile")
  rm -f "$numfile"
  [ -n "$n" ] || { kill $pid 2>/dev/null; die "Xvfb did not start"; }
  echo ":$n $pid"
}

# The session's supervisor, detached from the caller: the display, then the desktop keeper; when
# the keeper ends, waits for the runs still going (the lock) and ends the display.
babysit() {
  local prefix=$1 keeper=$2 state=$1.session fd
  exec </dev/null >/dev/null 2>&1
  # Nothing the caller had open (a pipe, a lock) may live on in the session.
  for fd in /proc/self/fd/*; do
    fd=${fd##*/}
    if [ "$fd" -gt 2 ] 2>/dev/null && [ "$fd" -lt 255 ]; then eval "exec $fd>&-" || true; fi
  done
  session_env
  export WINEPREFIX=$prefix
  local display xvfb
  read -r display xvfb < <(start_xvfb) && [ -n "$xvfb" ] || exit 1
  echo "$display" >"$state/display"
  export DISPLAY=$display
  touch "$state/lease"
  start_server
  wine "$keeper" "$(win_path "$state/ready")" "$(win_path "$state/lease")" "$idle_seconds" &
  local keeper_pid=$!
  echo $keeper_pid >"$state/keeper.pid"
  # However the keeper ended, the session's state goes and its display with it.
  wait $keeper_pid || true
  (flock -x 8; rm -f "$state/ready" "$state/keeper.pid" "$state/display") 8>"$state/lock" || true
  kill $xvfb 2>/dev/null || true
}

start_session() {
  local prefix=$1 keeper=$2 state=$1.session n
  rm -f "$state/ready" "$state/keeper.pid" "$state/display"
  # Detached from the caller; the supervisor closes whatever else it inherited (this lock too).
  setsid bash "${BASH_SOURCE[0]}" babysit "$prefix" "$keeper" </dev/null >/dev/null 2>&1 &
  local sitter=$!
  # A first start under a loaded machine can take a while; a dead supervisor ends the wait.
  for n in $(seq 1800); do
    session_alive "$state" && return 0
    kill -0 $sitter 2>/dev/null || break
    sleep 0.1
  done
  die "the session of $prefix did not start (display $(cat "$state/display" 2>/dev/null))"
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
  local state=$prefix.session
  mkdir -p "$state"
  (
    flock -x 8
    session_alive "$state" || start_session "$prefix" "$keeper"
    touch "$state/lease"
  ) 8>"$state/lock" || exit $?
  export WINEPREFIX=$prefix DISPLAY
  DISPLAY=$(cat "$state/display") || die "the session of $prefix has no display"

  local out err rc=0
  out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") && err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") ||
    die "no temporary files"
  trap 'rm -f "$out" "$err"' EXIT
  # Shared lock for the run: the session's display stays until every run is over. flock -o keeps
  # the lock out of the program and of whatever it leaves running.
  flock -s -o "$state/lock" wine "$@" </dev/null >"$out" 2>"$err" || rc=$?
  cat "$out"
  cat "$err" >&2
  exit $rc
}

alive() {
  local prefix
  for prefix in "$@"; do
    prefix=$(abs "$prefix")
    session_alive "$prefix.session" && echo "$prefix"
  done
  return 0
}

stop() {
  local prefix state n
  for prefix in "$@"; do
    prefix=$(abs "$prefix")
    state=$prefix.session
    [ -d "$prefix" ] || continue
    # No server running is fine: nothing to end.
    WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
    # The supervisor ends the display once the keeper is gone.
    for n in $(seq 100); do [ -f "$state/keeper.pid" ] || break; sleep 0.1; done
  done
}

# A session is in use while a run holds the shared lock on its state: then the exclusive one
# cannot be had, and the session is left to end itself once idle.
end_idle() {
  local dir state idle=()
  dir=$(abs "$1")
  for state in "$dir"/*.session; do
    [ -d "$state" ] || continue
    session_alive "$state" || continue
    flock -n -x "$state/lock" true || continue
    idle+=("${state%.session}")
  done
  [ ${#idle[@]} -eq 0 ] || stop "${idle[@]}"
}

cmd=${1:-}
shift || true
case $cmd in
  make-template) session_env; make_template "$@" ;;
  make-prefix) session_env; make_prefix "$@" ;;
  server) session_env; WINEPREFIX=$(abs "$1"); export WINEPREFIX; start_server ;;
  run) run "$@" ;;
  xvfb) start_xvfb ;;
  alive) alive "$@" ;;
  stop) stop "$@" ;;
  end-idle) end_idle "$@" ;;
  babysit) babysit "$@" ;;
  *) die "usage: wine-session.sh make-template|make-prefix|run|server|xvfb|alive|stop|end-idle ... (see the script's head)" ;;
esac
