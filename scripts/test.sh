#!/usr/bin/env bash
# Runs every test: the native build (sanitizers), the threaded tests under ThreadSanitizer and
# the Windows build under Wine, then each fuzz target for a bounded time. Installs what is missing first. Works from any folder.
#   scripts/test.sh                  everything
#   FUZZ_SECONDS=0 scripts/test.sh   skip the fuzzing
#
# The Windows programs run through build/win32/wine-run.sh (CTest's emulator), which makes the
# build's Wine prefixes from one template and runs each in a session of its own: a virtual
# display and a live desktop, started apart from every pipe. CTest owns their lifetime (a
# fixture of tests/harness): the template is made before the first Windows test, and the
# sessions no program runs in are ended after the last; nothing else is touched.
# Every step runs and reports: a failed check marks the run failed (status) and the next step
# goes on; only a build that fails ends it early.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

if [ "$(id -u)" = 0 ]; then bash scripts/setup-machine.sh; else sudo bash scripts/setup-machine.sh; fi || exit 1

status=0
step() { echo; echo "=== $* ($(date +%T))"; }

step "source format (clang-format)"
bash scripts/check-format.sh || status=1

step "native build (ASan + UBSan)"
cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs" || exit 1
step "ThreadSanitizer build (the tests whose code runs threads)"
cmake --preset tsan >/dev/null && cmake --build --preset tsan -j "$jobs" || exit 1
step "Windows build (MinGW-w64 i686)"
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs" || exit 1

step "native tests"
ctest --preset native -j "$jobs" || status=1
step "threaded tests under ThreadSanitizer"
ctest --preset tsan -j "$jobs" || status=1
step "Windows tests under Wine"
ctest --preset win32 -j "$jobs" || status=1

if [ "$fuzz_seconds" != 0 ]; then
  step "fuzzing, $fuzz_seconds s per target"
  scripts/run-fuzzers.sh build/native "$fuzz_seconds" || status=1
fi

echo
if [ $status = 0 ]; then echo "All tests passed."; else echo "Some tests FAILED."; fi
exit $status
