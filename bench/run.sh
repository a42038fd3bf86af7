#!/usr/bin/env bash
# Benchmarks the installer under Wine against a plain copy of the same files, and the packer
# against tar. Never part of the test suite: it measures, it does not pass or fail.
#
#   bench/run.sh [--rounds N] [--quick] [--scramble] [--keep] [--doc FILE] [--setup EXE] [--pin]
#
#   --rounds N   rounds per measurement, medians reported (default 5; 2 with --quick)
#   --quick      small payloads, for a smoke run of the whole chain (a minute or two)
#   --scramble   pack the payloads scrambled (the installer then descrambles every byte)
#   --keep       keep the payloads and installed files under build/bench afterwards
#   --doc FILE   where the results go (default docs/benchmarks.md; with --quick
#                build/bench/results-quick.md, so a smoke run never replaces real figures)
#   --setup EXE  measure this Setup.exe (another build, for a before and after) instead of
#                the one built here; the results then go to build/bench/results-setup.md
#                unless --doc says otherwise
#   --pin        what the pin costs instead: a distribution's pinned Setup.exe against the
#                generic one on the same archive, round by round, for payloads 1 and 2 and the
#                start-up of 1,000,000 entries (results in docs/pin-benchmarks.md, with --quick
#                build/bench/pin-quick.md)
#
# Builds Setup.exe and the two bench programs (preset win32, release) and mkdat (native,
# release) in build/bench-win32 and build/bench-native, makes the payloads in build/bench,
# then alternates installer and yardstick round by round:
#   payload 1  one entry of 1.5 GiB pseudo-random bytes
#   payload 2  20,000 entries of 16 KiB in 200 folders
#   payload 3  a real tree found on this machine (the Python standard library, or BENCH_TREE),
#              packed as it is
#   start-up   an archive of 1,000,000 entries against one of 1 entry (5 pairs a round)
#   packing    mkdat pack against tar cf of payloads 3 and 2
# The installer is timed from the Install click to the end of its process, the yardstick
# (bench_baseline.exe) from opening the archive to closing its last file, and both as whole
# processes, from their creation to their end; both write into a fresh folder on the same file
# system, under the same Wine prefix, with the same files in the page cache, each measured run
# after an unmeasured one of the same program and payload, and every installed tree is
# compared with its source.
set -euo pipefail
export LC_ALL=C.UTF-8  # a '.' as decimal separator in $EPOCHREALTIME and awk

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
command_line="bench/run.sh${*:+ $*}"

rounds="" quick=0 keep=0 doc="" scramble=() setup_other="" tree_skip=() pin=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    --scramble) scramble=(--scramble); shift ;;
    --keep) keep=1; shift ;;
    --doc) doc="$2"; shift 2 ;;
    --setup) setup_other=$(realpath "$2"); shift 2 ;;
    --pin) pin=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

scratch="$root/build/bench"
win="$root/build/bench-win32"
native="$root/build/bench-native"
results="$scratch/results.tsv"
facts="$scratch/facts.tsv"
startup_pairs=5

[ -n "$setup_other" ] && doc="${doc:-$scratch/results-setup.md}"
if [ "$pin" = 1 ]; then
  if [ "$quick" = 1 ]; then doc="${doc:-$scratch/pin-quick.md}"; else doc="${doc:-$root/docs/pin-benchmarks.md}"; fi
fi
if [ "$quick" = 1 ]; then
  rounds="${rounds:-2}" doc="${doc:-$scratch/results-quick.md}"
  big_size=$((64 << 20)) small_files=2000 small_folders=20 many_entries=10000
else
  rounds="${rounds:-5}" doc="${doc:-$root/docs/benchmarks.md}"
  big_size=$((1536 << 20)) small_files=20000 small_folders=200 many_entries=1000000
fi

log() { printf '[bench %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
fail() { log "FAILED: $*"; exit 1; }
# win_path: the Windows path of a Linux path.
source "$root/scripts/wine-path.sh"
# The value of key in key=value lines.
value_of() { sed -n "s/^$1=//p" <<<"$2" | tr -d '\r'; }
record() { printf '%s\t%s\n' "$1" "$2" >>"$results"; }
mib() { awk -v b="$1" 'BEGIN { printf "%g MiB", b / 1048576 }'; }

# The installed Python's standard library, without the third-party packages some installs keep
# inside it: a real tree of many small files, found wherever this machine keeps it (on
# Debian 12, 1406 files and 61 MB). BENCH_TREE names another tree, taken whole.
tree_source=${BENCH_TREE:-$(python3 -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')}
[ -d "$tree_source" ] || fail "no tree for payload 3 at $tree_source (set BENCH_TREE)"

# Two runs at once would share the scratch folder and the Wine prefix, and the first to end
# would remove the other's payloads.
mkdir -p "$scratch"
exec 9>"$scratch/.lock"
flock -n 9 || { echo "run.sh: another bench/run.sh is running (lock $scratch/.lock)" >&2; exit 1; }

cleanup() {
  # The prefix's session (display, desktop, server) ends with the benchmark.
  [ -d "$win/wine/shared" ] && bash "$root/scripts/wine-session.sh" stop "$win/wine/shared"
  if [ "$keep" = 0 ]; then
    rm -rf "$scratch/src" "$scratch/payload" "$scratch/out" "$scratch/pack"
  fi
}
trap cleanup EXIT

# --- set up and build -----------------------------------------------------------------
log "setting up the machine"
if [ "$(id -u)" = 0 ]; then bash "$root/scripts/setup-machine.sh"; else sudo bash "$root/scripts/setup-machine.sh"; fi

log "building Setup.exe and the bench programs (win32, release)"
cmake -S "$root" --preset win32 -B "$win" >/dev/null
cmake --build "$win" --target Setup bench_baseline bench_measure desktop_keeper >/dev/null
log "building mkdat (native, release)"
cmake -S "$root" --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release -DENABLE_SANITIZERS=OFF \
  -DENABLE_FUZZERS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$native" --target mkdat >/dev/null

setup_exe="${setup_other:-$win/Setup/Setup.exe}"
measure_exe="$win/bench/bench_measure.exe"
baseline_exe="$win/bench/bench_baseline.exe"
mkdat="$native/tools/mkdat/mkdat"
wine_run="$win/wine-run.sh"
for program in "$setup_exe" "$measure_exe" "$baseline_exe" "$mkdat" "$wine_run"; do
  [ -e "$program" ] || fail "missing $program after the build"
done

# --- Wine -----------------------------------------------------------------------------
# The build's emulator runs every program in its prefix's session, started on first use apart
# from this script's pipes and lock: a display of its own, a prefix made from a template with
# Managed=N (Xvfb runs no window manager, and Wine would wait 2 s for one each time a window
# is hidden), and one server and desktop held for the whole run, so that no measured run pays
# for starting them.
log "preparing the Wine prefix"
"$wine_run" "$baseline_exe" >/dev/null 2>&1 || true  # makes the prefix and starts its session
[ -f "$win/wine/shared/.complete" ] || fail "cannot set up the Wine prefix"

# --- payloads ---------------------------------------------------------------------------
rm -rf "$scratch/src" "$scratch/payload" "$scratch/out" "$scratch/pack"
mkdir -p "$scratch/src" "$scratch/payload" "$scratch/out" "$scratch/pack"
: >"$results"

log "making the payloads"
python3 "$here/gen_tree.py" "$scratch/src/p1" --files 1 --size "$big_size"
python3 "$here/gen_tree.py" "$scratch/src/p2" --files "$small_files" --folders "$small_folders" --size 16384
# Symbolic links are resolved into plain files, so mkdat and tar pack the same bytes.
mkdir -p "$scratch/src/p3"
[ -n "${BENCH_TREE:-}" ] || tree_skip=(--exclude=./site-packages --exclude=./dist-packages)
tar -C "$tree_source" --dereference "${tree_skip[@]}" -cf - . | tar -C "$scratch/src/p3" -xf -
# With options.setup.txt, which mkdat adds, these hold many_entries entries and 1 entry
# (mkdat packs no empty folder, but one holding just the options resource).
python3 "$here/gen_tree.py" "$scratch/src/many" --files $((many_entries - 1)) --folders 100 --size 16
mkdir -p "$scratch/src/one"
printf 'name=Bench\r\ndir_install={cur}out\r\n' >"$scratch/src/one/options.setup.txt"

for payload in p1 p2 p3 many one; do
  mkdir -p "$scratch/payload/$payload"
  "$mkdat" pack "$scratch/src/$payload" -o "$scratch/payload/$payload/bench.dat" --name Bench \
    --dir-install '{cur}out' -q "${scramble[@]}" || fail "mkdat could not pack $payload"
  cp "$setup_exe" "$scratch/payload/$payload/Setup.exe"
done
p3_files=$(find "$scratch/src/p3" -type f | wc -l)
# Named in the results by what it is, not by where this machine keeps it.
tree_label=$([ -n "${BENCH_TREE:-}" ] && basename "$tree_source" || python3 -c 'import sys; print("python%d.%d library" % sys.version_info[:2])')
p3_size=$(du -sm "$scratch/src/p3" | cut -f1)

# --- the pinned Setup.exe of each payload -------------------------------------------------
# Built as a distribution builds it (mkdat pin, SETUP_PIN_FILE), beside the same archive; the
# build folder is left with the generic Setup.exe again.
if [ "$pin" = 1 ]; then
  log "building the pinned Setup.exe of each payload"
  for payload in p1 p2 many; do
    "$mkdat" pin "$scratch/payload/$payload/bench.dat" -o "$scratch/payload/$payload/bench.pin" >/dev/null
    cmake -S "$root" --preset win32 -B "$win" "-DSETUP_PIN_FILE=$scratch/payload/$payload/bench.pin" >/dev/null
    cmake --build "$win" --target Setup >/dev/null
    mkdir -p "$scratch/payload/$payload-pinned"
    cp "$win/Setup/Setup.exe" "$scratch/payload/$payload-pinned/Setup.exe"
    ln -f "$scratch/payload/$payload/bench.dat" "$scratch/payload/$payload-pinned/bench.dat"
    ln -sfn "$scratch/src/$payload" "$scratch/src/$payload-pinned"
  done
  cmake -S "$root" --preset win32 -B "$win" -DSETUP_PIN_FILE= >/dev/null
  cmake --build "$win" --target Setup >/dev/null
fi

# --- measurements -----------------------------------------------------------------------
install_once() {  # payload, output folder: prints the measurement's lines
  "$wine_run" "$measure_exe" install "$(win_path "$scratch/payload/$1/Setup.exe")" --folder "$(win_path "$2")"
}
copy_once() {  # payload, output folder
  "$wine_run" "$measure_exe" run "$(win_path "$baseline_exe")" "$(win_path "$scratch/payload/$1/bench.dat")" "$(win_path "$2")"
}
# The tree written must be the source's (with the options resource beside it).
verify() {  # payload, output folder, who wrote it
  diff -r --exclude=options.setup.txt "$scratch/src/$1" "$2" >/dev/null ||
    fail "the tree that $3 installed for $1 differs from its source"
  [ -f "$2/options.setup.txt" ] || fail "$3 did not write options.setup.txt for $1"
}
# One unmeasured run first: the previous program's writes are then written back, and this
# program's files are in the page cache, before the measured run.
warm_up() {  # once-function, payload, output folder
  fresh "$3"; "$1" "$2" "$3" >/dev/null || fail "warm-up run ($1) on $2"; fresh "$3"
}
run_installer() {  # payload, output folder
  local text
  warm_up install_once "$1" "$2"
  text=$(install_once "$1" "$2") || fail "installer run on $1: $text"
  verify "$1" "$2" installer
  record "$1.installer" "$(value_of install_seconds "$text")"
  record "$1.installer_process" "$(value_of process_seconds "$text")"
  record "$1.peak_mib" "$(awk -v b="$(value_of peak_working_set_bytes "$text")" 'BEGIN { printf "%.1f", b / 1048576 }')"
}
run_baseline() {  # payload, output folder
  local text
  warm_up copy_once "$1" "$2"
  text=$(copy_once "$1" "$2") || fail "yardstick run on $1: $text"
  verify "$1" "$2" yardstick
  record "$1.baseline" "$(value_of seconds "$text")"
  record "$1.baseline_process" "$(value_of process_seconds "$text")"
}
run_startup() {  # payload, metric
  local text
  text=$("$wine_run" "$measure_exe" startup "$(win_path "$scratch/payload/$1/Setup.exe")") ||
    fail "start-up on $1: $text"
  record "$2" "$(value_of startup_seconds "$text")"
  record "$2_peak_mib" "$(awk -v b="$(value_of peak_working_set_bytes "$text")" 'BEGIN { printf "%.1f", b / 1048576 }')"
}
elapsed() {  # metric, command...: records the command's wall time
  local metric=$1 start end
  shift
  start=$EPOCHREALTIME
  "$@" >/dev/null || fail "$*"
  end=$EPOCHREALTIME
  record "$metric" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')"
}
fresh() { rm -rf "$@"; sync; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# What the pin costs: the same archive installed and opened by both programs, alternating
# which goes first round by round.
if [ "$pin" = 1 ]; then
  for round in $(seq "$rounds"); do
    log "pin round $round of $rounds"
    for payload in p1 p2; do
      generic="$scratch/out/$payload-generic" pinned="$scratch/out/$payload-pinned"
      if [ $((round % 2)) = 1 ]; then
        fresh "$generic"; run_installer "$payload" "$generic"
        fresh "$pinned"; run_installer "$payload-pinned" "$pinned"
      else
        fresh "$pinned"; run_installer "$payload-pinned" "$pinned"
        fresh "$generic"; run_installer "$payload" "$generic"
      fi
      rm -rf "$generic" "$pinned"
    done
    for payload in many many-pinned; do
      "$wine_run" "$measure_exe" startup "$(win_path "$scratch/payload/$payload/Setup.exe")" >/dev/null ||
        fail "warm-up start-up on $payload"
    done
    for _ in $(seq "$startup_pairs"); do
      if [ $((round % 2)) = 1 ]; then
        run_startup many startup.many; run_startup many-pinned startup.many-pinned
      else
        run_startup many-pinned startup.many-pinned; run_startup many startup.many
      fi
    done
  done
  mkdir -p "$(dirname "$doc")"
  python3 - "$results" "$doc" "$command_line" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" \
    "$(nproc)" "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" \
    "$(git -C "$root" rev-parse --short HEAD)" "$rounds" "$(mib "$big_size")" "$small_files" \
    "$many_entries" <<'PY'
import statistics, sys
results, doc, command, load0, load1, nproc, cpu, commit, rounds, big, small, many = sys.argv[1:]
values = {}
for line in open(results):
    key, value = line.rstrip("\n").split("\t")
    values.setdefault(key, []).append(float(value))
median = lambda k: statistics.median(values[k])
rows = [("1 entry of " + big, "p1.installer", "p1-pinned.installer", 1.05),
        (small + " entries of 16 KiB", "p2.installer", "p2-pinned.installer", 1.03),
        ("start-up of " + many + " entries", "startup.many", "startup.many-pinned", 1.05)]
out = ["# What the pin costs", "",
       "A distribution's pinned Setup.exe against the generic one, on the same archive, under Wine;",
       "medians of %s rounds (start-up: 5 pairs a round), the order alternating round by round." % rounds,
       "Install: from the Install click to the end of the process; start-up: from the process's",
       "creation to its window, closed at once.", "",
       "| payload | generic, s | pinned, s | pinned / generic | at most |", "| --- | --- | --- | --- | --- |"]
for label, generic, pinned, target in rows:
    g, p = median(generic), median(pinned)
    out.append("| %s | %.3f | %.3f | %.3f | %.2f |" % (label, g, p, p / g, target))
out += ["", "Every round's figures (generic; pinned):", ""]
for label, generic, pinned, _ in rows:
    out.append("- %s: %s; %s" % (label, " ".join("%.3f" % v for v in values[generic]),
                                " ".join("%.3f" % v for v in values[pinned])))
out += ["", "Command `%s`, commit %s; %s processors (%s); load %s at the start, %s at the end." %
        (command, commit, nproc, cpu, load0, load1), ""]
open(doc, "w").write("\n".join(out))
PY
  log "results written to $doc"
  exit 0
fi
for round in $(seq "$rounds"); do
  log "round $round of $rounds"
  for payload in p1 p2 p3; do
    inst="$scratch/out/$payload-installer" base="$scratch/out/$payload-baseline"
    # Alternate which side goes first, so neither always finds the other's writes pending.
    if [ $((round % 2)) = 1 ]; then
      fresh "$inst"; run_installer "$payload" "$inst"
      fresh "$base"; run_baseline "$payload" "$base"
    else
      fresh "$base"; run_baseline "$payload" "$base"
      fresh "$inst"; run_installer "$payload" "$inst"
    fi
    # The figures mean something only if both wrote the same, complete tree (each was
    # compared with the source right after its run).
    cmp "$inst/options.setup.txt" "$base/options.setup.txt" >/dev/null ||
      fail "installer and yardstick wrote different options.setup.txt for $payload"
    rm -rf "$inst" "$base"
  done

  # Start-up is short and swings with the machine's load, so each round takes several pairs,
  # after an unmeasured start of each.
  for payload in many one; do
    "$wine_run" "$measure_exe" startup "$(win_path "$scratch/payload/$payload/Setup.exe")" >/dev/null ||
      fail "warm-up start-up on $payload"
  done
  for _ in $(seq "$startup_pairs"); do
    if [ $((round % 2)) = 1 ]; then
      run_startup many startup.many; run_startup one startup.one
    else
      run_startup one startup.one; run_startup many startup.many
    fi
  done

  for tree in 3 2; do
    fresh "$scratch/pack/t.dat"
    elapsed "pack$tree.mkdat" "$mkdat" pack "$scratch/src/p$tree" -o "$scratch/pack/t.dat" --name Bench \
      --dir-install '{cur}out' -q
    fresh "$scratch/pack/t.tar"
    elapsed "pack$tree.tar" tar cf "$scratch/pack/t.tar" -C "$scratch/src/p$tree" .
    rm -f "$scratch/pack/t.dat" "$scratch/pack/t.tar"
  done
done

# --- report -----------------------------------------------------------------------------
{
  printf 'command\t%s\n' "$command_line"
  printf 'date\t%s\n' "$(date -u '+%Y-%m-%d %H:%M UTC')"
  printf 'rounds\t%s\n' "$rounds"
  printf 'quick\t%s\n' "$quick"
  printf 'nproc\t%s\n' "$(nproc)"
  printf 'cpu\t%s\n' "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  printf 'ram\t%s\n' "$(free -g | awk '/^Mem:/ { print $2 " GiB" }')"
  printf 'kernel\t%s\n' "$(uname -r)"
  printf 'load\t%s at the start, %s at the end\n' "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf 'wine\t%s\n' "$(wine --version)"
  printf 'commit\t%s\n' "$(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD -- || echo ' (with local changes)')"
  [ -z "$setup_other" ] || printf 'setup\t%s\n' "$setup_other"
  printf 'p1\t1 entry of %s%s\n' "$(mib "$big_size")" "${scramble:+, scrambled}"
  printf 'p2\t%s entries of 16 KiB in %s folders%s\n' "$small_files" "$small_folders" "${scramble:+, scrambled}"
  printf 'p3\t%s (%s files, %s MB)%s\n' "$tree_label" "$p3_files" "$p3_size" "${scramble:+, scrambled}"
  printf 'many\t%s entries vs 1 entry\n' "$many_entries"
  printf 'startup-many\tstart-up and close, %s entries\n' "$many_entries"
  printf 'startup-one\tstart-up and close, 1 entry\n'
} >"$facts"
mkdir -p "$(dirname "$doc")"
python3 "$here/report.py" "$results" "$facts" --doc "$doc"
log "results written to $doc"
