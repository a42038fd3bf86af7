#!/usr/bin/env bash
# Every CTest name of a build is stable and readable: a table case is named by its name
# generator, never by its position alone ("/3") or by its parameter's printed bytes.
#   check_test_names.sh BUILD_DIR
set -uo pipefail
names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "no tests listed in $1"; exit 1; }
bad=$(grep -E '/[0-9]+$|GetParam\(\)|object <' <<<"$names")
if [ -n "$bad" ]; then
  echo "test names without a readable, stable case name:"
  echo "$bad"
  exit 1
fi
echo "$(wc -l <<<"$names") test names, each stable and readable"
