#!/usr/bin/env bash
# Two release builds of Setup.exe from copies of the same sources in different folders give
# the same bytes; the debug build keeps its debug information and symbols.
#   reproducible_setup_test.sh OBJDUMP   (environment: REPO)
. "$(dirname "$0")/lib.sh"
objdump=$1

# copy_sources DIR: the repository's files (Git's tracked and new ones where it is a Git
# checkout), without its build folders.
copy_sources() {
  mkdir -p "$1"
  if git -C "$REPO" rev-parse --show-toplevel >/dev/null 2>&1; then
    git -C "$REPO" ls-files -z --cached --others --exclude-standard |
      tar -C "$REPO" --null -T - -cf - | tar -C "$1" -xf -
  else
    tar -C "$REPO" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
  fi
}
# build_setup SOURCE BUILD TYPE
build_setup() {
  cmake -S "$1" -B "$2" --preset win32 -DBUILD_TESTING=OFF "-DCMAKE_BUILD_TYPE=$3" >"$2.log" 2>&1 &&
    cmake --build "$2" --target Setup -j 4 >>"$2.log" 2>&1 || { cat "$2.log" >&2; return 1; }
}

copy_sources "$scratch/a/src"
copy_sources "$scratch/second/folder/src"
build_setup "$scratch/a/src" "$scratch/a/build" Release &
first=$!
build_setup "$scratch/second/folder/src" "$scratch/second/out" Release || fail "second build"
wait $first || fail "first build"
one=$scratch/a/build/Setup/Setup.exe two=$scratch/second/out/Setup/Setup.exe
if ! cmp "$one" "$two"; then
  fail "two builds of the same sources differ"
  cmp -l "$one" "$two" | head -n 20 >&2
fi

build_setup "$scratch/a/src" "$scratch/a/debug" Debug || fail "debug build"
debug=$scratch/a/debug/Setup/Setup.exe
LC_ALL=C "$objdump" -h "$debug" | grep -q ' \.debug_info ' || fail "the debug build has no .debug_info"
LC_ALL=C "$objdump" -t "$debug" | grep -q 'no symbols' && fail "the debug build has no symbols"
finish
