#!/usr/bin/env bash
# Building the Windows build runs none of its programs under Wine: a build step that did would
# start a Wine session (a display, Wine's server, the desktop) outside every test fixture, and
# it would stay up after the build. What the build makes of Windows programs is run by tests.
# Reads the commands of the build's default targets (what "cmake --build" runs) from Ninja.
#   build_runs_no_wine_test.sh NINJA BUILD_DIR EMULATOR SESSION_SCRIPT
set -uo pipefail
ninja=$1 build=$2 emulator=$3 session_script=$4
commands=$("$ninja" -C "$build" -t commands) || { echo "ninja cannot list the commands of $build"; exit 1; }
[ -n "$commands" ] || { echo "no build commands listed for $build"; exit 1; }
bad=$(grep -F -e "$emulator" -e "$session_script" <<<"$commands"
      grep -E '(^|[[:space:];&|(])(wine|wine64|wineboot|wineserver|winepath)([[:space:]]|$)' <<<"$commands")
if [ -n "$bad" ]; then
  echo "build steps that run a program under Wine:"
  sort -u <<<"$bad" | cut -c1-400
  exit 1
fi
echo "$(wc -l <<<"$commands") build commands, none of them runs a program under Wine"
