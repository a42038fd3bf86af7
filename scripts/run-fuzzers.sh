#!/usr/bin/env bash
# Runs each fuzz target of a native build for a bounded time on a copy of its seed corpus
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

for target in fuzz_reader fuzz_resources fuzz_mkdat_inspect fuzz_folder_macros; do
  binary="$build/tests/fuzz/$target"
  if [ ! -x "$binary" ]; then
    echo "$target: not built at $binary (configure with ENABLE_FUZZERS=ON and clang)" >&2
    status=1
    continue
  fi
  corpus="$work/$target/corpus"
  mkdir -p "$corpus" "$work/$target/artifacts"
  cp "$root/tests/fuzz/corpus/$target/"* "$corpus/"
  echo "=== $target for $seconds s"
  if "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$target/artifacts/" "$corpus" >"$work/$target/log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^Done" "$work/$target/log" || true
  else
    echo "$target FAILED; log and crashing input in $work/$target/" >&2
    tail -n 40 "$work/$target/log" >&2
    status=1
  fi
done

if [ $status = 0 ]; then rm -rf "$work"; fi
exit $status
