#!/usr/bin/env bash
# The distributor's one command: builds Setup.exe (Windows, i686) and the packer mkdat
# (native, release), packs SOURCE_DIR, and leaves OUT_DIR holding Setup.exe and NAME.dat
# side by side, ready to copy to a Windows machine.
#
#   tools/make-distribution.sh SOURCE_DIR OUT_DIR [--name TEXT] [--dir-install TEMPLATE]
#                              [--scramble] [--dat-name FILE_NAME]
#
# --name and --dir-install become the options resource (see `mkdat --help`); without them
# SOURCE_DIR's own options.setup.txt is used. The archive is named after --name (or
# --dat-name, or SOURCE_DIR's folder name): its name is the installer's fallback title.
# Other *.dat files in OUT_DIR are removed, since the installer takes the first it finds.
# Build folders: build/dist-win32 and build/dist-native.
set -euo pipefail

usage() {
  sed -n '5,6p' "$0" | sed 's/^# *//' >&2
  exit 2
}

[ $# -ge 2 ] || usage
source_dir=$1 out_dir=$2
shift 2
pack_args=() name="" dat_name=""
while [ $# -gt 0 ]; do
  case $1 in
    --name) [ $# -ge 2 ] || usage; name=$2; pack_args+=(--name "$2"); shift 2 ;;
    --dir-install) [ $# -ge 2 ] || usage; pack_args+=(--dir-install "$2"); shift 2 ;;
    --dat-name) [ $# -ge 2 ] || usage; dat_name=$2; shift 2 ;;
    --scramble) pack_args+=(--scramble); shift ;;
    *) echo "make-distribution: unknown argument $1" >&2; usage ;;
  esac
done
[ -d "$source_dir" ] || { echo "make-distribution: $source_dir is not a folder" >&2; exit 1; }

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# A file name for the archive: the display name with the characters Windows names cannot
# hold replaced.
if [ -z "$dat_name" ]; then
  dat_name=${name:-$(basename "$(cd "$source_dir" && pwd)")}
fi
dat_name=$(printf '%s' "$dat_name" | tr '\\/:*?"<>|' '_________')

echo "make-distribution: building Setup.exe (build/dist-win32)" >&2
cmake --preset win32 -B "$root/build/dist-win32" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/dist-win32" --target Setup -j "$jobs" >/dev/null

echo "make-distribution: building mkdat (build/dist-native)" >&2
cmake -S "$root" -B "$root/build/dist-native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DENABLE_SANITIZERS=OFF -DENABLE_FUZZERS=OFF >/dev/null
cmake --build "$root/build/dist-native" --target mkdat -j "$jobs" >/dev/null
mkdat="$root/build/dist-native/tools/mkdat/mkdat"

mkdir -p "$out_dir"
for old in "$out_dir"/*.dat; do
  [ -e "$old" ] || continue
  [ "$(basename "$old")" = "$dat_name.dat" ] && continue
  echo "make-distribution: removing $old (the installer would take the first *.dat)" >&2
  rm -f -- "$old"
done
"$mkdat" pack "$source_dir" -o "$out_dir/$dat_name.dat" "${pack_args[@]}"
"$mkdat" verify "$out_dir/$dat_name.dat" >/dev/null
cp "$root/build/dist-win32/Setup/Setup.exe" "$out_dir/Setup.exe"
echo "make-distribution: $out_dir holds Setup.exe and $dat_name.dat" >&2
