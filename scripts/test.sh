#!/usr/bin/env bash
# Runs every test: the native build (sanitizers) and the Windows build under Wine on a
# virtual display, then each fuzz target for a bounded time. Installs what is missing first.
#   scripts/test.sh            everything
#   FUZZ_SECONDS=0 scripts/test.sh   skip the fuzzing
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

if [ "$(id -u)" = 0 ]; then bash scripts/setup-machine.sh; else sudo bash scripts/setup-machine.sh; fi || exit 1

status=0
step() { echo; echo "=== $*"; }

step "native build (ASan + UBSan)"
cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs" || exit 1
step "Windows build (MinGW-w64 i686)"
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs" || exit 1

# A virtual display of our own for the Windows programs, ended by its process id.
display_num=$(for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { echo $n; break; }; done)
Xvfb ":$display_num" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_num"
export WINEPREFIX="$root/build/win32/wineprefix" WINEDEBUG=-all LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT
# One prefix for the whole run, made before the tests start in parallel. Its server is started
# first, apart from every pipe, and stays up between the test programs: Wine's background
# programs then hold no test's output open, and each start is quick.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1

step "native tests"
ctest --preset native -j "$jobs" || status=1
step "Windows tests under Wine"
ctest --preset win32 -j "$jobs" || status=1

if [ "$fuzz_seconds" != 0 ] && [ -x scripts/run-fuzzers.sh ]; then
  step "fuzzing, $fuzz_seconds s per target"
  scripts/run-fuzzers.sh build/native "$fuzz_seconds" || status=1
fi

echo
if [ $status = 0 ]; then echo "All tests passed."; else echo "Some tests FAILED."; fi
exit $status
