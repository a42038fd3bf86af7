#!/usr/bin/env bash
# Benchmarks the installer under Wine against its yardsticks and the packer against tar: sets
# up the machine, builds the programs, starts the Wine session, then hands over to bench.py,
# which measures and writes the results file (its options: bench/run.sh --help). Never part of
# the test suite: it measures, it does not pass or fail.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
scratch="$root/build/bench"
win="$root/build/bench-win32"
native="$root/build/bench-native"
# The options are bench.py's: a wrong one stops the run before anything is built.
python3 "$here/bench.py" --scratch - --win - --mkdat - --check-arguments "$@"
case " $* " in *" -h "* | *" --help "*) exit 0 ;; esac

log() { printf '[bench %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

# Two runs at once would share the scratch folder and the Wine prefix.
mkdir -p "$scratch"
exec 9>"$scratch/.lock"
flock -n 9 || { log "another bench/run.sh is running (lock $scratch/.lock)"; exit 1; }

log "setting up the machine"
if [ "$(id -u)" = 0 ]; then bash "$root/scripts/setup-machine.sh"; else sudo bash "$root/scripts/setup-machine.sh"; fi

log "building Setup.exe and the bench programs (win32, release)"
cmake -S "$root" --preset win32 -B "$win" >/dev/null
cmake --build "$win" --target Setup bench_baseline bench_measure bench_floor desktop_keeper >/dev/null
log "building mkdat (native, release)"
cmake -S "$root" --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DENABLE_SANITIZERS=OFF \
  -DENABLE_FUZZERS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$native" --target mkdat >/dev/null

# The build's emulator runs every program in its prefix's session (a display, a server and a
# desktop held for the whole run, so that no measured run pays for starting them), started by
# the first run and ended with the benchmark.
trap 'bash "$root/scripts/wine-session.sh" stop "$win/wine/shared"' EXIT
log "preparing the Wine prefix"
"$win/wine-run.sh" "$win/bench/bench_baseline.exe" >/dev/null 2>&1 || true
[ -f "$win/wine/shared/.complete" ] || { log "FAILED: cannot set up the Wine prefix"; exit 1; }

python3 "$here/bench.py" --scratch "$scratch" --win "$win" --mkdat "$native/tools/mkdat/mkdat" \
  --command "bench/run.sh${*:+ $*}" "$@"
