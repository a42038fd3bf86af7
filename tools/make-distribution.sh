#!/usr/bin/env bash
# The distributor's one command: builds Setup.exe (Windows, i686) with the product's version
# information and the packer mkdat (native, release), packs SOURCE_DIR, optionally signs
# Setup.exe, and leaves OUT_DIR holding Setup.exe and NAME.dat side by side, ready to copy to
# a Windows machine. Run it by its path from any folder, or as bin/make-distribution.
#
# Everything that can be checked without building is checked first (tools, key and password,
# version, icon, folders); then the packer packs, checking names and options before it writes.
# The new distribution is made in a staging folder beside OUT_DIR and put in OUT_DIR's place
# only when every step has succeeded; on any failure or interruption OUT_DIR stays as it was.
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
  --exclude PATTERN        leave out the files and folders matching PATTERN (repeatable;
                           mkdat pack --exclude: a glob on the name or the relative path)
  --follow-outside-links   follow symbolic links that lead outside SOURCE_DIR too
  --strict                 every warning is an error (the packer's, such as a path that
                           passes 259 characters under the default folder or two names that
                           differ only in letter case, and this command's own): for CI
  --version X.Y.Z          product version in Setup.exe's version information (default 1.0.0;
                           X.Y.Z.W is accepted too, each part 0 to 65535, and a tag's
                           leading "v" is dropped: v2.1.0 is 2.1.0)
  --company TEXT           CompanyName in Setup.exe's version information
  --copyright TEXT         LegalCopyright in Setup.exe's version information
  --icon FILE              the program file's icon (a .ico file), the one Explorer shows for
                           Setup.exe; the installer's window keeps its own icon
  --sign-pkcs12 FILE       sign Setup.exe (Authenticode, SHA-256) with the certificate and key
                           in this PKCS#12 file, using osslsigncode; the file is opened with
                           the password before anything is built
  --sign-password-file F   the PKCS#12 password: the first line of file F; without it the
                           environment variable MAKE_DISTRIBUTION_SIGN_PASSWORD, else none
                           (a key exported with an empty password).
                           The password is never taken from the command line.
  --sign-timestamp URL     have the signature time-stamped by this RFC 3161 server, so that it
                           stays valid after the certificate expires (needs the network), e.g.
                           http://timestamp.digicert.com or http://timestamp.sectigo.com
  --json                   print what was made as JSON on stdout (the files with their sizes
                           and SHA-256, the name, the version, signed or not); the messages
                           stay on stderr
  --build-dir DIR          keep the build folders in DIR/dist-win32 and DIR/dist-native
                           (default: MAKE_DISTRIBUTION_BUILD_DIR, else the repository's build
                           folder); a second run reuses them
  --jobs N                 parallel build jobs (default: the number of processors)
  -h, --help               this text

SOURCE_DATE_EPOCH (seconds since 1970), when set, is the signing time and the time of the
two files; Setup.exe and the archive hold no other time.

The last line says "done" with what OUT_DIR holds, or "FAILED" with the step that failed.
Exit codes: 0 success, 1 failure, 2 a command line that cannot be understood.
EOF
}

usage_error() {
  say "$*"
  say "see make-distribution.sh --help"
  exit 2
}

# The repository holding this script, also when it is run through a link (bin/).
repo=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
. "$repo/tools/dist-build.sh"

# --- the command line --------------------------------------------------------------------
positional=() pack_args=() name="" dat_name="" version="1.0.0" company="" copyright="" icon=""
sign_pkcs12="" sign_password_file="" sign_timestamp="" strict=0 json=0
build_root=${MAKE_DISTRIBUTION_BUILD_DIR:-$repo/build} jobs=$(nproc)
need_value() { [ "$2" -ge 2 ] || usage_error "$1 needs a value"; }
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) help_text; exit 0 ;;
    --name) need_value "$1" $#; name=$2; pack_args+=(--name "$2"); shift 2 ;;
    --dir-install) need_value "$1" $#; pack_args+=(--dir-install "$2"); shift 2 ;;
    --dat-name) need_value "$1" $#; dat_name=$2; shift 2 ;;
    --scramble | --follow-outside-links) pack_args+=("$1"); shift ;;
    --exclude) need_value "$1" $#; pack_args+=(--exclude "$2"); shift 2 ;;
    --strict) strict=1; pack_args+=(--strict); shift ;;
    --version) need_value "$1" $#; version=$2; shift 2 ;;
    --company) need_value "$1" $#; company=$2; shift 2 ;;
    --copyright) need_value "$1" $#; copyright=$2; shift 2 ;;
    --icon) need_value "$1" $#; icon=$2; shift 2 ;;
    --sign-pkcs12) need_value "$1" $#; sign_pkcs12=$2; shift 2 ;;
    --sign-password-file) need_value "$1" $#; sign_password_file=$2; shift 2 ;;
    --sign-timestamp) need_value "$1" $#; sign_timestamp=$2; shift 2 ;;
    --sign-password | --sign-pass)
      usage_error "$1: the password is not taken from the command line; use --sign-password-file or MAKE_DISTRIBUTION_SIGN_PASSWORD" ;;
    --json) json=1; shift ;;
    --build-dir) need_value "$1" $#; build_root=$2; shift 2 ;;
    --jobs) need_value "$1" $#; jobs=$2; shift 2 ;;
    --) shift; positional+=("$@"); break ;;
    -*) usage_error "unknown option $1" ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 2 ] || usage_error "SOURCE_DIR and OUT_DIR are needed, and nothing else"
source_dir=${positional[0]} out_dir=${positional[1]}

# A release tag's form, v2.1.0, is the version 2.1.0.
[[ $version =~ ^[vV]?([0-9]+\.[0-9]+\.[0-9]+(\.[0-9]+)?)$ ]] ||
  usage_error "--version $version: give X.Y.Z (numbers), e.g. 1.2.0 or v1.2.0"
IFS=. read -ra version_parts <<<"${BASH_REMATCH[1]}"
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
for text in "$name" "$company" "$copyright"; do
  [[ $text != *[$'\r\n']* ]] || usage_error "a name, company or copyright cannot hold a line break"
  printf '%s' "$text" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 ||
    usage_error "\"$text\" is not UTF-8 text"
done
[ -z "${SOURCE_DATE_EPOCH+set}" ] || [[ $SOURCE_DATE_EPOCH =~ ^[0-9]{1,11}$ ]] ||
  usage_error "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH: give seconds since 1970"

fail() {
  say "$*"
  say "FAILED: ${out_dir:-OUT_DIR} left as it was"
  exit 1
}
# A finding that does not stop the run, or does with --strict.
warn() {
  if [ $strict = 1 ]; then
    fail "warning made an error by --strict: $*"
  fi
  say "warning: $*"
}

# --- what can be checked before anything is built ----------------------------------------
[ -d "$source_dir" ] || fail "$source_dir is not a folder"
source_dir=$(cd "$source_dir" && pwd -P)

# The tools of the build and of the checks, named by the package that brings each.
need_tools=(cmake:cmake ninja:ninja-build i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
            i686-w64-mingw32-windres:binutils-mingw-w64-i686 c++:g++ iconv:libc-bin
            flock:util-linux sha256sum:coreutils)
[ -z "$sign_pkcs12" ] || need_tools+=(osslsigncode:osslsigncode openssl:openssl)
for tool in "${need_tools[@]}"; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "the build needs ${tool%%:*} (apt-get install ${tool#*:}, or scripts/setup-machine.sh)"
done

# check_icon FILE: says what makes FILE no icon file: a header (0, 1, count), and each image's
# directory entry pointing at a PNG or a bitmap header inside the file.
check_icon() {
  local size count i entry length offset start
  size=$(stat -c %s -- "$1")
  [ "$size" -ge 22 ] || { echo "too short for an icon"; return; }
  read -ra head < <(od -An -v -tu1 -N6 -- "$1")
  [ "${head[0]} ${head[1]} ${head[2]} ${head[3]}" = "0 0 1 0" ] ||
    { echo "no icon header (0, 1)"; return; }
  count=$((head[4] + 256 * head[5]))
  [ "$count" -ge 1 ] || { echo "holds no image"; return; }
  for ((i = 0; i < count; i++)); do
    read -ra entry < <(od -An -v -tu1 -j $((6 + 16 * i)) -N16 -- "$1")
    [ ${#entry[@]} -eq 16 ] || { echo "its directory is cut short"; return; }
    length=$((entry[8] + (entry[9] << 8) + (entry[10] << 16) + (entry[11] << 24)))
    offset=$((entry[12] + (entry[13] << 8) + (entry[14] << 16) + (entry[15] << 24)))
    [ "$length" -gt 0 ] && [ $((offset + length)) -le "$size" ] && [ "$offset" -ge $((6 + 16 * count)) ] ||
      { echo "image $((i + 1)) lies outside the file"; return; }
    start=$(od -An -v -tx1 -j "$offset" -N4 -- "$1" | tr -d ' \n')
    [ "$start" = 89504e47 ] || [ "$start" = 28000000 ] ||
      { echo "image $((i + 1)) is neither PNG nor a bitmap"; return; }
  done
}
if [ -n "$icon" ]; then
  [ -f "$icon" ] && [ -r "$icon" ] || fail "--icon $icon: no readable file"
  why=$(check_icon "$icon")
  [ -z "$why" ] || fail "--icon $icon: not an icon file (.ico): $why"
  icon=$(cd "$(dirname -- "$icon")" && pwd -P)/$(basename -- "$icon")
fi

# The signing key, opened with its password now rather than after the build. The password
# reaches openssl and osslsigncode through a pipe, never through their arguments.
if [ -n "$sign_pkcs12" ]; then
  [ -f "$sign_pkcs12" ] && [ -r "$sign_pkcs12" ] || fail "--sign-pkcs12 $sign_pkcs12: no readable file"
  if [ -n "$sign_password_file" ]; then
    [ -f "$sign_password_file" ] && [ -r "$sign_password_file" ] ||
      fail "--sign-password-file $sign_password_file: no readable file"
    password=$(head -n 1 -- "$sign_password_file" | tr -d '\r')
  else
    password=${MAKE_DISTRIBUTION_SIGN_PASSWORD:-}
  fi
  open_pkcs12() {  # open_pkcs12 [openssl options]: the certificate, or the failure, on stdout
    openssl pkcs12 -in "$sign_pkcs12" -nokeys -clcerts -passin fd:3 "$@" 3< <(printf '%s\n' "$password") 2>&1
  }
  # A file of older tools (RC2, 3DES) opens with OpenSSL 3's legacy provider; the failure
  # reported is that of the plain attempt, which does not depend on that provider.
  if ! certificate=$(open_pkcs12) && ! certificate=$(open_pkcs12 -legacy) &&
    ! certificate=$(open_pkcs12); then
    case $certificate in
      *"invalid password"* | *"mac verify"*)
        fail "--sign-pkcs12 $sign_pkcs12: the password does not open it (give the right one in --sign-password-file or MAKE_DISTRIBUTION_SIGN_PASSWORD; none for a key without one)" ;;
      *) fail "--sign-pkcs12 $sign_pkcs12: not a PKCS#12 file openssl can read" ;;
    esac
  fi
  [[ $certificate == *"BEGIN CERTIFICATE"* ]] || fail "--sign-pkcs12 $sign_pkcs12: holds no certificate"
  certificate=$(printf '%s\n' "$certificate" | sed -n '/BEGIN CERTIFICATE/,/END CERTIFICATE/p')
  purposes=$(printf '%s\n' "$certificate" | openssl x509 -noout -ext extendedKeyUsage 2>/dev/null || true)
  [[ $purposes == *"Code Signing"* ]] ||
    warn "--sign-pkcs12 $sign_pkcs12: the certificate has no code-signing purpose (extendedKeyUsage=codeSigning); Windows will not accept the signature"
  printf '%s\n' "$certificate" | openssl x509 -noout -checkend 0 >/dev/null 2>&1 ||
    warn "--sign-pkcs12 $sign_pkcs12: the certificate has expired"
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
    if [ ! -f "$entry" ] || [ -L "$entry" ] || { [ "$base" != Setup.exe ] && [[ $base != *.dat ]]; }; then
      fail "OUT_DIR $out_dir holds $base, which is not part of a distribution (Setup.exe, *.dat); give a new or empty folder"
    fi
  done < <(find "$out_dir" -mindepth 1 -maxdepth 1 -print0)
fi

# --- names -------------------------------------------------------------------------------
# The display name as the installer will show it: --name, else the name line of the source's
# options file (UTF-8 with or without a byte-order mark, which the packer drops, or code
# page 1251 as the installer reads it).
options_name() {
  local file line
  file=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type f -iname options.setup.txt -print -quit)
  [ -n "$file" ] || return 0
  line=$(sed '1s/^\xEF\xBB\xBF//' -- "$file" | grep -a -i -m1 '^name=' | tr -d '\r' | cut -d= -f2-) ||
    return 0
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

# --- the machine-readable summary ---------------------------------------------------------
# json_text TEXT: TEXT as a JSON string.
json_text() {
  local text=$1 out="" c i
  text=${text//\\/\\\\}
  text=${text//\"/\\\"}
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [[ $c == [[:cntrl:]] ]]; then
      out+=$(printf '\\u%04x' "'$c")
    else
      out+=$c
    fi
  done
  printf '"%s"' "$out"
}
# json_file NAME: a file of the distribution, its size and its SHA-256 (of its own, apart from
# any list of sums the distribution holds).
json_file() {
  local sum
  sum=$(sha256sum -- "$out_dir/$1")
  printf '{"name": %s, "size": %s, "sha256": "%s"}' "$(json_text "$1")" \
    "$(stat -c %s -- "$out_dir/$1")" "${sum%% *}"
}
json_summary() {
  printf '{\n  "distribution": %s,\n' "$(json_text "$out_dir")"
  printf '  "name": %s,\n  "version": "%s",\n' "$(json_text "$display_name")" "$version"
  printf '  "signed": %s,\n' "$([ -n "$sign_pkcs12" ] && echo true || echo false)"
  printf '  "time_stamped": %s,\n' "$([ -n "$sign_timestamp" ] && echo true || echo false)"
  printf '  "files": [\n    %s,\n    %s\n  ]\n}\n' "$(json_file Setup.exe)" "$(json_file "$dat_name.dat")"
}

# --- the build folders --------------------------------------------------------------------
win32_build=$build_root/dist-win32
native_build=$build_root/dist-native
# One run at a time per build folder: another would reconfigure it under this one.
dist_lock "$build_root" ||
  fail "the build folder $build_root cannot be made or written; give --build-dir DIR (or MAKE_DISTRIBUTION_BUILD_DIR) with a folder of your own"

# --- staging and the final report --------------------------------------------------------
staging=$(mktemp -d "$(dirname "$out_dir")/.$(basename "$out_dir").new-XXXXXX" 2>/dev/null) ||
  fail "cannot make a folder beside $out_dir (is $(dirname "$out_dir") writable?)"
log=$staging/.build.log
step="preparing"
# show_log FILE [all]: a tool's messages (its last 40 lines, or all), naming the
# distribution's folder where they name the staging folder.
show_log() {
  [ -s "$1" ] || return 0
  local text
  if [ "${2:-}" = all ]; then text=$(<"$1"); else text=$(tail -n 40 -- "$1"); fi
  printf '%s\n' "${text//"$staging"/"$out_dir"}" >&2
}
# The command's own output streams, for the final report: a failure or an interruption may
# come while a step's output goes to the log.
exec 7>&1 8>&2
finish() {
  local status=$?
  exec 1>&7 2>&8
  if [ $status -ne 0 ]; then
    show_log "$log"
    rm -rf -- "$staging"
    [ -z "${old:-}" ] || rmdir -- "$old" 2>/dev/null || true
    if [ $status -ge 128 ]; then
      say "FAILED while $step: interrupted; $out_dir left as it was"
    else
      say "FAILED while $step: $out_dir left as it was"
    fi
  fi
}
trap finish EXIT
# An interruption ends the run through finish, with the child processes' own interruption.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# run_logged COMMAND...: runs COMMAND with its output in the log, shown only when it fails.
run_logged() {
  "$@" >"$log" 2>&1
  rm -f -- "$log"
}

# The packer and the pack first: a refused name is reported before the Windows build.
step="building mkdat ($native_build)"
say "$step"
run_logged dist_build_mkdat "$native_build" "$jobs"
mkdat=$native_build/tools/mkdat/mkdat

step="packing $source_dir"
# The packer's warnings now; its summary with the result, once the archive is where it names.
pack_summary=$("$mkdat" pack "$source_dir" -o "$staging/$dat_name.dat" "${pack_args[@]}" 2>"$log")
show_log "$log" all
rm -f -- "$log"
pack_summary=${pack_summary//"$staging"/"$out_dir"}
step="verifying $dat_name.dat"
run_logged "$mkdat" verify "$staging/$dat_name.dat"

step="building Setup.exe ($win32_build)"
say "$step"
# Every setting is given on each run: the build folder's cache keeps the last run's.
run_logged cmake -S "$repo" -B "$win32_build" --preset win32 -DBUILD_TESTING=OFF \
  "-DSETUP_DISPLAY_NAME=$display_name" "-DSETUP_VERSION=$version" \
  "-DSETUP_COMPANY=$company" "-DSETUP_COPYRIGHT=$copyright" "-DSETUP_ICON=$icon"
run_logged cmake --build "$win32_build" --target Setup -j "$jobs"

step="copying Setup.exe"
if [ -z "$sign_pkcs12" ]; then
  cp -- "$win32_build/Setup/Setup.exe" "$staging/Setup.exe"
else
  step="signing Setup.exe with $sign_pkcs12"
  say "$step"
  sign_args=(sign -pkcs12 "$sign_pkcs12" -h sha256 -n "$display_name"
             -in "$win32_build/Setup/Setup.exe" -out "$staging/Setup.exe")
  [ -z "$sign_timestamp" ] || sign_args+=(-ts "$sign_timestamp")
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    # The signing time; older osslsigncode calls the option -st.
    if osslsigncode -h 2>&1 | grep -q -- '-time <unix-time>'; then
      sign_args+=(-time "$SOURCE_DATE_EPOCH")
    else
      sign_args+=(-st "$SOURCE_DATE_EPOCH")
    fi
  fi
  # A key without a password is opened with none; osslsigncode refuses an empty one.
  if [ -n "$password" ]; then
    run_logged osslsigncode "${sign_args[@]}" -readpass <(printf '%s' "$password")
  else
    run_logged osslsigncode "${sign_args[@]}"
  fi
  unset password
  chmod --reference="$win32_build/Setup/Setup.exe" -- "$staging/Setup.exe"
fi
[ -z "${SOURCE_DATE_EPOCH:-}" ] ||
  touch -d "@$SOURCE_DATE_EPOCH" -- "$staging/Setup.exe" "$staging/$dat_name.dat"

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
trap - EXIT INT TERM HUP

signed="unsigned"
[ -z "$sign_pkcs12" ] || signed="signed"
if [ $json = 1 ]; then
  [ -z "$pack_summary" ] || printf '%s\n' "$pack_summary" >&2
  json_summary
else
  [ -z "$pack_summary" ] || printf '%s\n' "$pack_summary"
fi
say "done: $out_dir holds Setup.exe ($display_name $version, $signed) and $dat_name.dat"
