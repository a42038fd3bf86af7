#!/usr/bin/env bash
# Setup.exe may import only system libraries: every DLL named in its import table must be
# one that the Windows system folder provides (here the Wine prefix's), so none can be
# supplied by whatever lies beside the program.
#   check_imports.sh <objdump> <Setup.exe> <wine-run.sh> <wine prefix>
set -euo pipefail
objdump=$1 exe=$2 wine_run=$3 prefix=$4
if [ ! -d "$prefix/drive_c/windows" ]; then "$wine_run" cmd /c exit >/dev/null 2>&1 || true; fi
system_dirs=("$prefix/drive_c/windows/syswow64" "$prefix/drive_c/windows/system32")
[ -d "${system_dirs[0]}" ] || system_dirs=("${system_dirs[1]}")

# objdump speaks the user's language; the field names are read in its own.
mapfile -t imports < <(LC_ALL=C LANGUAGE=C "$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ ${#imports[@]} -gt 0 ] || { echo "no import table read from $exe" >&2; exit 1; }
status=0
for dll in "${imports[@]}"; do
  if [ -n "$(find "${system_dirs[0]}" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
    echo "system: $dll"
  else
    echo "NOT a system library: $dll" >&2
    status=1
  fi
done
exit $status
