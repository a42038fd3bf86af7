#!/usr/bin/env bash
# The released Setup.exe: at most 512 KiB (about 410 KiB of installer, window layer and run-time
# library, 70 KiB of BLAKE3 with its four code paths), no debug sections and no symbols.
#   release_setup_test.sh OBJDUMP SETUP_EXE
. "$(dirname "$0")/lib.sh"
objdump=$1 exe=$2
# check_release OBJDUMP FILE: prints what is wrong with FILE as a released program.
check_release() {
  local size sections
  size=$(stat -c %s "$2")
  [ "$size" -le $((512 * 1024)) ] || echo "$2 is $size bytes, more than 512 KiB"
  sections=$(LC_ALL=C "$1" -h "$2" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' ')
  [ -z "$sections" ] || echo "$2 has debug sections: $sections"
  LC_ALL=C "$1" -t "$2" | grep -q 'no symbols' || echo "$2 has a symbol table"
}
report=$(check_release "$objdump" "$exe")
[ -z "$report" ] || fail "$report"
echo "$exe: $(stat -c %s "$exe") bytes"
finish
