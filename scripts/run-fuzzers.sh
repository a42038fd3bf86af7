#!/usr/bin/env bash
# Runs every fuzz target of a native build, side by side, for a bounded time on a copy of its seed corpus
# (the committed corpus stays as it is). Fails when a target finds a crash; the input that
# crashed is kept in the work folder, whose path is printed.
#   scripts/run-fuzzers.sh <native build dir> <seconds per target>
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <native build dir> <seconds per target>" >&2
  exit 2
fi
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dat-fuzz-run.XXXXXX")
status=0

targets=(fuzz_reader fuzz_resources fuzz_mkdat_inspect fuzz_folder_macros fuzz_pe_resource)
# The targets run side by side, each for its own bounded time, so the whole takes one target's.
fuzz_one() {
  local target=$1 binary="$build/tests/fuzz/$1" corpus="$work/$1/corpus"
  mkdir -p "$corpus" "$work/$target/artifacts"
  cp "$root/tests/fuzz/corpus/$target/"* "$corpus/"
  "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$target/artifacts/" "$corpus" >"$work/$target/log" 2>&1
}
pids=()
for target in "${targets[@]}"; do
  if [ ! -x "$build/tests/fuzz/$target" ]; then
    echo "$target: not built at $build/tests/fuzz/$target (configure with ENABLE_FUZZERS=ON and clang)" >&2
    status=1
    pids+=("")
    continue
  fi
  fuzz_one "$target" &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  [ -n "${pids[$i]}" ] || continue
  echo "=== $target for $seconds s"
  if wait "${pids[$i]}"; then
    grep -E "^stat::number_of_executed_units|^Done" "$work/$target/log" || true
  else
    echo "$target FAILED; log and crashing input in $work/$target/" >&2
    tail -n 40 "$work/$target/log" >&2
    status=1
  fi
done

if [ $status = 0 ]; then rm -rf "$work"; fi
exit $status
