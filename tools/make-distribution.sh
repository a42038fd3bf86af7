#!/usr/bin/env bash
# The distributor's one command: builds Setup.exe (Windows, i686) with the product's version
# information and the packer mkdat (native, release), packs SOURCE_DIR, optionally signs
# Setup.exe, and leaves OUT_DIR holding Setup.exe and NAME.dat side by side, ready to copy to
# a Windows machine. Run it by its path from any folder.
#
# The new distribution is made in a staging folder beside OUT_DIR and put in OUT_DIR's place
# only when every step has succeeded; on any failure OUT_DIR stays as it was.
set -euo pipefail

prog=make-distribution
say() { printf '%s: %s\n' "$prog" "$*" >&2; }

help_text() {
  cat <<'EOF'
usage: make-distribution.sh SOURCE_DIR OUT_DIR [options]

Packs SOURCE_DIR into OUT_DIR/NAME.dat and puts Setup.exe beside it. OUT_DIR is made when
missing; when it exists it may hold only an earlier distribution (Setup.exe and *.dat files),
which is replaced as a whole once the new one is complete.

Options:
  --name TEXT              display name of the product: the installer's title, the {name}
                           folder macro, the archive's file name and the product name in
                           Setup.exe's version information (default: the name line of
                           SOURCE_DIR/options.setup.txt, else the archive's name)
  --dir-install TEMPLATE   default install folder, with folder macros, e.g. "{pfile}{name}"
                           (default: the dir_install line of SOURCE_DIR/options.setup.txt)
  --dat-name FILE_NAME     the archive's file name without ".dat" (default: the display
                           name, else SOURCE_DIR's folder name)
  --scramble               store the payload scrambled (see mkdat --help)
  --version X.Y.Z          product version in Setup.exe's version information (default 1.0.0;
                           X.Y.Z.W is accepted too, each part 0 to 65535)
  --sign-pkcs12 FILE       sign Setup.exe (Authenticode, SHA-256) with the certificate and key
                           in this PKCS#12 file, using osslsigncode
  --sign-password-file F   the PKCS#12 password: the first line of file F; without it the
                           environment variable MAKE_DISTRIBUTION_SIGN_PASSWORD, else none.
                           The password is never taken from the command line.
  --sign-timestamp URL     have the signature time-stamped by this RFC 3161 server, so that it
                           stays valid after the certificate expires (needs the network)
  --build-dir DIR          keep the build folders in DIR/dist-win32 and DIR/dist-native
                           (default: the repository's build folder); a second run reuses them
  --jobs N                 parallel build jobs (default: the number of processors)
  -h, --help               this text

The last line says "done" with what OUT_DIR holds, or "FAILED" with the step that failed.
Exit codes: 0 success, 1 failure, 2 a command line that cannot be understood.
EOF
}

usage_error() {
  say "$*"
  say "see make-distribution.sh --help"
  exit 2
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# --- the command line --------------------------------------------------------------------
positional=() pack_args=() name="" dat_name="" version="1.0.0"
sign_pkcs12="" sign_password_file="" sign_timestamp="" build_root="$repo/build" jobs=$(nproc)
need_value() { [ "$2" -ge 2 ] || usage_error "$1 needs a value"; }
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) help_text; exit 0 ;;
    --name) need_value "$1" $#; name=$2; pack_args+=(--name "$2"); shift 2 ;;
    --dir-install) need_value "$1" $#; pack_args+=(--dir-install "$2"); shift 2 ;;
    --dat-name) need_value "$1" $#; dat_name=$2; shift 2 ;;
    --scramble) pack_args+=(--scramble); shift ;;
    --version) need_value "$1" $#; version=$2; shift 2 ;;
    --sign-pkcs12) need_value "$1" $#; sign_pkcs12=$2; shift 2 ;;
    --sign-password-file) need_value "$1" $#; sign_password_file=$2; shift 2 ;;
    --sign-timestamp) need_value "$1" $#; sign_timestamp=$2; shift 2 ;;
    --sign-password | --sign-pass)
      usage_error "$1: the password is not taken from the command line; use --sign-password-file or MAKE_DISTRIBUTION_SIGN_PASSWORD" ;;
    --build-dir) need_value "$1" $#; build_root=$2; shift 2 ;;
    --jobs) need_value "$1" $#; jobs=$2; shift 2 ;;
    --) shift; positional+=("$@"); break ;;
    -*) usage_error "unknown option $1" ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 2 ] || usage_error "SOURCE_DIR and OUT_DIR are needed, and nothing else"
source_dir=${positional[0]} out_dir=${positional[1]}

[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(\.[0-9]+)?$ ]] ||
  usage_error "--version $version: give X.Y.Z (numbers), e.g. 1.2.0"
IFS=. read -ra version_parts <<<"$version"
normal_parts=()
for part in "${version_parts[@]}"; do
  [ ${#part} -le 5 ] && [ $((10#$part)) -le 65535 ] ||
    usage_error "--version $version: each part is at most 65535"
  normal_parts+=($((10#$part)))
done
version=$(IFS=.; printf '%s' "${normal_parts[*]}")  # 01.2.3 is 1.2.3
[[ $jobs =~ ^[1-9][0-9]*$ ]] || usage_error "--jobs $jobs: give a positive number"
[ -n "$sign_pkcs12" ] || [ -z "$sign_password_file$sign_timestamp" ] ||
  usage_error "--sign-password-file and --sign-timestamp go with --sign-pkcs12"

fail() {
  say "$*"
  say "FAILED: ${out_dir:-OUT_DIR} left as it was"
  exit 1
}

[ -d "$source_dir" ] || fail "$source_dir is not a folder"
source_dir=$(cd "$source_dir" && pwd -P)
if [ -n "$sign_pkcs12" ]; then
  [ -f "$sign_pkcs12" ] && [ -r "$sign_pkcs12" ] || fail "--sign-pkcs12 $sign_pkcs12: no readable file"
  [ -z "$sign_password_file" ] || [ -r "$sign_password_file" ] ||
    fail "--sign-password-file $sign_password_file: no readable file"
  command -v osslsigncode >/dev/null || fail "signing needs osslsigncode (apt-get install osslsigncode)"
fi

# OUT_DIR as an absolute path whose parent exists; its staging folder sits beside it, on the
# same file system, so that putting it in place is a rename.
out_parent=$(dirname -- "$out_dir")
mkdir -p -- "$out_parent" || fail "cannot make the folder $out_parent"
out_dir=$(cd "$out_parent" && pwd -P)/$(basename -- "$out_dir")
case $(basename -- "$out_dir") in
  . | .. | /) fail "OUT_DIR $out_dir: name a folder of its own" ;;
esac
case $out_dir/ in
  "$source_dir"/*) fail "OUT_DIR $out_dir lies inside SOURCE_DIR: the distribution would pack itself" ;;
esac
if [ -e "$out_dir" ] || [ -L "$out_dir" ]; then
  [ -d "$out_dir" ] && [ ! -L "$out_dir" ] || fail "OUT_DIR $out_dir exists and is not a folder"
  # The whole folder is replaced, so it may hold nothing but an earlier distribution.
  while IFS= read -r -d '' entry; do
    base=$(basename -- "$entry")
    if [ ! -f "$entry" ] || [ -L "$entry" ] ||
      { [ "$base" != Setup.exe ] && [ "$base" != SHA256SUMS ] && [[ $base != *.dat ]]; }; then
      fail "OUT_DIR $out_dir holds $base, which is not part of a distribution (Setup.exe, *.dat, SHA256SUMS); give a new or empty folder"
    fi
  done < <(find "$out_dir" -mindepth 1 -maxdepth 1 -print0)
fi

# --- names -------------------------------------------------------------------------------
# The display name as the installer will show it: --name, else the name line of the source's
# options file (UTF-8, or code page 1251 as the installer reads it).
options_name() {
  local file line
  file=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type f -iname options.setup.txt -print -quit)
  [ -n "$file" ] || return 0
  line=$(grep -a -i -m1 '^name=' "$file" | tr -d '\r' | cut -d= -f2-) || return 0
  if printf '%s' "$line" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    printf '%s' "$line"
  else
    printf '%s' "$line" | iconv -f CP1251 -t UTF-8 2>/dev/null || true
  fi
}
display_name=${name:-$(options_name)}

# The archive's file name: the display name with the characters Windows names cannot hold
# replaced.
if [ -z "$dat_name" ]; then
  dat_name=${display_name:-$(basename "$source_dir")}
fi
dat_name=$(printf '%s' "$dat_name" | tr '\\/:*?"<>|' '_________')
[ -n "$dat_name" ] || fail "the archive's name is empty; give --dat-name"
display_name=${display_name:-$dat_name}

# --- staging and the final report --------------------------------------------------------
staging=$(mktemp -d "$(dirname "$out_dir")/.$(basename "$out_dir").new-XXXXXX")
log=$staging/.build.log
step="preparing"
finish() {
  local status=$?
  if [ $status -ne 0 ]; then
    [ -s "$log" ] && tail -n 40 "$log" >&2
    rm -rf -- "$staging"
    [ -z "${old:-}" ] || rmdir -- "$old" 2>/dev/null || true
    say "FAILED while $step: $out_dir left as it was"
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM

win32_build=$build_root/dist-win32
native_build=$build_root/dist-native
# One run at a time per build folder: another would reconfigure it under this one.
mkdir -p -- "$build_root"
exec 9>>"$build_root/.make-distribution.lock"
flock 9

# The packer and the pack first: a refused name is reported before the Windows build.
step="building mkdat ($native_build)"
say "$step"
{
  cmake -S "$repo" -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DENABLE_SANITIZERS=OFF -DENABLE_FUZZERS=OFF &&
    cmake --build "$native_build" --target mkdat -j "$jobs"
} >"$log" 2>&1
rm -f -- "$log"
mkdat=$native_build/tools/mkdat/mkdat

step="packing $source_dir"
# The packer's summary names the archive where it will be, not the staging folder.
summary=$("$mkdat" pack "$source_dir" -o "$staging/$dat_name.dat" "${pack_args[@]}")
[ -z "$summary" ] || printf '%s\n' "${summary//"$staging"/"$out_dir"}"
step="verifying $dat_name.dat"
"$mkdat" verify "$staging/$dat_name.dat" >/dev/null

# --- the pin: Setup.exe installs from this archive only, and only its very bytes ----------
# Its file lies in the build folder, not in the distribution; its path is ASCII whatever the
# archive's name, for the resource compiler.
step="pinning $dat_name.dat"
pin_file=$build_root/archive.pin
"$mkdat" pin "$staging/$dat_name.dat" -o "$pin_file" >/dev/null

step="building Setup.exe ($win32_build)"
say "$step"
{
  cmake -S "$repo" -B "$win32_build" --preset win32 -DBUILD_TESTING=OFF \
    "-DSETUP_DISPLAY_NAME=$display_name" "-DSETUP_VERSION=$version" "-DSETUP_PIN_FILE=$pin_file" &&
    cmake --build "$win32_build" --target Setup -j "$jobs"
} >"$log" 2>&1
rm -f -- "$log"

step="copying Setup.exe"
if [ -z "$sign_pkcs12" ]; then
  cp -- "$win32_build/Setup/Setup.exe" "$staging/Setup.exe"
else
  step="signing Setup.exe with $sign_pkcs12"
  say "$step"
  sign_args=(sign -pkcs12 "$sign_pkcs12" -h sha256 -n "$display_name"
             -in "$win32_build/Setup/Setup.exe" -out "$staging/Setup.exe")
  [ -z "$sign_timestamp" ] || sign_args+=(-ts "$sign_timestamp")
  # The password reaches osslsigncode through a pipe, never through its arguments.
  if [ -n "$sign_password_file" ]; then
    password=$(head -n 1 -- "$sign_password_file" | tr -d '\r')
  else
    password=${MAKE_DISTRIBUTION_SIGN_PASSWORD:-}
  fi
  osslsigncode "${sign_args[@]}" -readpass <(printf '%s' "$password") >"$staging/.sign.log" 2>&1 ||
    { cat "$staging/.sign.log" >&2; false; }
  unset password
  rm -f -- "$staging/.sign.log"
  chmod --reference="$win32_build/Setup/Setup.exe" -- "$staging/Setup.exe"
fi

# --- SHA256SUMS: both files' checksums, as sha256sum -c reads them --------------------------
step="writing SHA256SUMS"
(cd "$staging" && sha256sum -- Setup.exe "$dat_name.dat" >SHA256SUMS)

# Every step has succeeded: the old distribution goes, the new one takes its place.
step="putting the distribution in place"
if [ -d "$out_dir" ]; then
  old=$(mktemp -d "$(dirname "$out_dir")/.$(basename "$out_dir").old-XXXXXX")
  mv -T -- "$out_dir" "$old/dist"
  if ! mv -T -- "$staging" "$out_dir"; then
    mv -T -- "$old/dist" "$out_dir"
    rmdir -- "$old"
    false
  fi
  rm -rf -- "$old"
else
  mv -T -- "$staging" "$out_dir"
fi
chmod "$(printf '%04o' $((0777 & ~0$(umask))))" -- "$out_dir"  # mktemp made it private
trap - EXIT

signed="unsigned"
[ -z "$sign_pkcs12" ] || signed="signed"
say "done: $out_dir holds Setup.exe ($display_name $version, $signed) and $dat_name.dat"
