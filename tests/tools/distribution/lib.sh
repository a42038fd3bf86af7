# Shared by the distribution tests: a scratch folder of the test's own, the distributor's
# command with the tests' shared build folders, and checks that say what differed.
#   REPO          the repository (its tools/make-distribution.sh is under test)
#   DIST_BUILD    build folders shared by the tests (make-distribution --build-dir)
#   WINE_RUN      runs a Windows program of the test build under Wine
set -euo pipefail

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dist-test-XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# make_distribution ARGS...: runs the command, its stderr in $scratch/err, its status in $status.
make_distribution() {
  status=0
  "$REPO/tools/make-distribution.sh" "$@" --build-dir "$DIST_BUILD" --jobs 4 \
    >"$scratch/out" 2>"$scratch/err" || status=$?
}
last_line() { tail -n 1 "$scratch/err"; }
expect_status() {
  [ "$status" -eq "$1" ] || { fail "$2: exit $status, expected $1"; cat "$scratch/err" >&2; }
}

# Every file below a folder with its checksum, one a line: what "left intact" compares.
tree_sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0r sha256sum); }
# What the staging of a distribution left beside it.
leftovers() { find "$(dirname "$1")" -maxdepth 1 -name ".$(basename "$1").*" -printf '%f\n'; }

# win_path: a host path as Wine sees it.
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine-path.sh"
