#!/usr/bin/env bash
# The distributor's one command: builds Setup.exe (Windows, i686) with the product's version
# information and the packer mkdat (native, release), packs SOURCE_DIR, optionally signs
# Setup.exe, and leaves OUT_DIR holding Setup.exe and NAME.dat side by side, ready to copy to
# a Windows machine. Run it by its path from any folder, or as bin/make-distribution.
#
# The script drives, programs decide: every decision about bytes (the version's form, the icon,
# the names and options, the certificate's dates, the summary) is mkdat release's, in C++ with
# tests. Everything is checked before anything is packed or built (tools, folders, key and
# password, time-stamp server, then with the packer, built first, version, icon, names,
# certificate); then the packer packs, checking names and options before it writes.
# The new distribution is made in a staging folder beside OUT_DIR and put in OUT_DIR's place
# only when every step has succeeded, the signature verified; on any failure or interruption
# OUT_DIR stays as it was, and no folder made on its way is left.
set -euo pipefail

prog=make-distribution
say() { printf '%s: %s\n' "$prog" "$*" >&2; }

help_text() {
  cat <<'EOF'
usage: make-distribution.sh SOURCE_DIR OUT_DIR [options]

Packs SOURCE_DIR into OUT_DIR/NAME.dat and puts Setup.exe beside it. OUT_DIR is made when
missing; when it exists it may hold only an earlier distribution (Setup.exe and *.dat files),
which is replaced as a whole once the new one is complete. OUT_DIR and the build folder may
not lie inside SOURCE_DIR.

Everything is checked before anything is packed or built; only the packer mkdat, which makes
the checks, is built first (once). A refused run changes nothing and makes no folder on
OUT_DIR's path. The
product's options come from SOURCE_DIR/options.setup.txt (any letter case) or the flags: a
product without that file needs both --name and --dir-install, else it is refused.

Options:
  --name TEXT              display name of the product: the installer's title, the {name}
                           folder macro, the archive's file name and the product name in
                           Setup.exe's version information (default: the name line of
                           SOURCE_DIR/options.setup.txt, else the archive's name); without
                           that file, give it with --dir-install
  --dir-install TEMPLATE   default install folder, with folder macros, e.g. "{pfile}{name}"
                           (default: the dir_install line of SOURCE_DIR/options.setup.txt;
                           without that file, give it with --name)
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
                           the password before anything is built, and a certificate that has
                           expired or is not valid yet is refused then, with its dates. The
                           signed Setup.exe is checked with osslsigncode verify (against the
                           file's certificates and the system's authorities) before it
                           replaces anything
  --sign-password-file F   the PKCS#12 password: the first line of file F; without it the
                           environment variable MAKE_DISTRIBUTION_SIGN_PASSWORD, else none
                           (a key exported with an empty password).
                           The password is never taken from the command line.
  --sign-timestamp URL     have the signature time-stamped by this RFC 3161 server, so that it
                           stays valid after the certificate expires (needs the network), e.g.
                           http://timestamp.digicert.com or http://timestamp.sectigo.com;
                           the server is asked for a time stamp before anything is built, and
                           one that does not answer (within 30 s) or answers with no time
                           stamp stops the run
  --json                   print what was made as JSON on stdout (the files with their sizes
                           and SHA-256, the name, the version, signed or not); the messages
                           stay on stderr
  --build-dir DIR          keep the build folders in DIR/dist-win32 and DIR/dist-native
                           (default: MAKE_DISTRIBUTION_BUILD_DIR, else the repository's build
                           folder); a second run reuses them: with the same settings and
                           sources nothing is configured or linked again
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
positional=() pack_args=() name="" dir_install="" dat_name="" version="" company="" copyright=""
icon="" sign_pkcs12="" sign_password_file="" sign_timestamp="" strict=0 json=0
given_name=0 given_dir_install=0 given_dat_name=0
build_root=${MAKE_DISTRIBUTION_BUILD_DIR:-$repo/build} jobs=$(nproc)
need_value() { [ "$2" -ge 2 ] || usage_error "$1 needs a value"; }
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) help_text; exit 0 ;;
    --name) need_value "$1" $#; name=$2; given_name=1; pack_args+=(--name "$2"); shift 2 ;;
    --dir-install) need_value "$1" $#; dir_install=$2; given_dir_install=1; pack_args+=(--dir-install "$2"); shift 2 ;;
    --dat-name) need_value "$1" $#; dat_name=$2; given_dat_name=1; shift 2 ;;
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
# The packer that decides the rest is built with it, so it is checked here.
[[ $jobs =~ ^[1-9][0-9]*$ ]] || usage_error "--jobs $jobs: give a positive number"
[ -n "$sign_pkcs12" ] || [ -z "$sign_password_file$sign_timestamp" ] ||
  usage_error "--sign-password-file and --sign-timestamp go with --sign-pkcs12"

# The command's own output streams, for the final report: a failure or an interruption may
# come while a step's output goes to a log.
exec 7>&1 8>&2
# What a run makes before its distribution is complete, removed by finish unless it succeeds:
# work, a folder of its own for logs and probes; staging, the new distribution; made_from, the
# first folder on OUT_DIR's path that the run made.
work="" staging="" made_from="" old="" reported=0 step="preparing"
finish() {
  local status=$? folder
  exec 1>&7 2>&8
  if [ $status -ne 0 ]; then
    [ -z "$work" ] || show_log "$work/log"
    [ -z "$staging" ] || rm -rf -- "$staging"
    [ -z "$old" ] || rmdir -- "$old" 2>/dev/null || true
    if [ -n "$made_from" ]; then
      folder=$(dirname -- "$out_dir")
      while rmdir -- "$folder" 2>/dev/null && [ "$folder" != "$made_from" ]; do
        folder=$(dirname -- "$folder")
      done
    fi
  fi
  [ -z "$work" ] || rm -rf -- "$work"
  [ $status -ne 0 ] && [ $reported = 0 ] || return 0
  if [ $status -ge 128 ]; then
    say "FAILED while $step: interrupted; $out_dir left as it was"
  else
    say "FAILED while $step: $out_dir left as it was"
  fi
}
trap finish EXIT
# An interruption ends the run through finish, with the child processes' own interruption.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

fail() {
  say "$*"
  say "FAILED: ${out_dir:-OUT_DIR} left as it was"
  reported=1
  exit 1
}
# A finding that does not stop the run, or does with --strict.
warn() {
  if [ $strict = 1 ]; then
    fail "warning made an error by --strict: $*"
  fi
  say "warning: $*"
}
# show_log FILE [all]: a tool's messages (its last 40 lines, or all), naming the
# distribution's folder where they name the staging folder.
show_log() {
  [ -s "$1" ] || return 0
  local text
  if [ "${2:-}" = all ]; then text=$(<"$1"); else text=$(tail -n 40 -- "$1"); fi
  [ -z "$staging" ] || text=${text//"$staging"/"$out_dir"}
  printf '%s\n' "$text" >&2
}
# run_logged COMMAND...: runs COMMAND with its output in the log, shown only when it fails.
run_logged() {
  "$@" >"$work/log" 2>&1
  rm -f -- "$work/log"
}
work=$(mktemp -d "${TMPDIR:-/tmp}/make-distribution-XXXXXX")

# --- what can be checked before anything is built ----------------------------------------
[ -d "$source_dir" ] || fail "$source_dir is not a folder"
source_dir=$(cd "$source_dir" && pwd -P)

# The tools of the build and of the checks, named by the package that brings each.
need_tools=(cmake:cmake ninja:ninja-build i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
            i686-w64-mingw32-windres:binutils-mingw-w64-i686 c++:g++
            flock:util-linux sha256sum:coreutils)
[ -z "$sign_pkcs12" ] || need_tools+=(osslsigncode:osslsigncode openssl:openssl)
[ -z "$sign_timestamp" ] || need_tools+=(python3:python3)
for tool in "${need_tools[@]}"; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "the build needs ${tool%%:*} (apt-get install ${tool#*:}, or scripts/setup-machine.sh)"
done

# OUT_DIR and the build folder as absolute paths, nothing made yet: a refused run leaves no
# folder behind. OUT_DIR's staging folder sits beside it, on the same file system, so that
# putting it in place is a rename.
case $(basename -- "$out_dir") in
  . | .. | /) fail "OUT_DIR $out_dir: name a folder of its own" ;;
esac
out_dir=$(realpath -m -- "$(dirname -- "$out_dir")")/$(basename -- "$out_dir")
case $out_dir/ in
  "$source_dir"/*) fail "OUT_DIR $out_dir lies inside SOURCE_DIR: the distribution would pack itself" ;;
esac
case $(realpath -m -- "$build_root")/ in
  "$source_dir"/*) fail "the build folder $build_root lies inside SOURCE_DIR: it would be packed; give --build-dir DIR elsewhere" ;;
esac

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
  open_pkcs12() {  # open_pkcs12 [openssl options]: the certificates, or the failure, on stdout
    openssl pkcs12 -in "$sign_pkcs12" -nokeys -passin fd:3 "$@" 3< <(printf '%s\n' "$password") 2>&1
  }
  # A file of older tools (RC2, 3DES) opens with OpenSSL 3's legacy provider; the failure
  # reported is that of the plain attempt, which does not depend on that provider.
  legacy=()
  if ! certificate=$(open_pkcs12 -clcerts); then
    legacy=(-legacy)
    if ! certificate=$(open_pkcs12 -clcerts -legacy) && ! certificate=$(open_pkcs12 -clcerts); then
      case $certificate in
        *"invalid password"* | *"mac verify"*)
          fail "--sign-pkcs12 $sign_pkcs12: the password does not open it (give the right one in --sign-password-file or MAKE_DISTRIBUTION_SIGN_PASSWORD; none for a key without one)" ;;
        *) fail "--sign-pkcs12 $sign_pkcs12: not a PKCS#12 file openssl can read" ;;
      esac
    fi
  fi
  [[ $certificate == *"BEGIN CERTIFICATE"* ]] || fail "--sign-pkcs12 $sign_pkcs12: holds no certificate"
  # What the signature is checked against once made: the file's certificates (its own, and
  # the chain it carries) and the system's authorities.
  open_pkcs12 "${legacy[@]}" >"$work/trust.pem"
  [ ! -r /etc/ssl/certs/ca-certificates.crt ] || cat /etc/ssl/certs/ca-certificates.crt >>"$work/trust.pem"
fi

# The time-stamp server, asked for a time stamp now rather than after the build: a query for
# a digest of zeros, posted as RFC 3161 says, and its answer read by openssl.
if [ -n "$sign_timestamp" ]; then
  run_logged openssl ts -query -digest "$(printf '%064d' 0)" -sha256 -cert -out "$work/probe.tsq"
  if ! why=$(python3 - "$sign_timestamp" "$work/probe.tsq" "$work/probe.tsr" 2>&1 <<'PY'
import sys, urllib.error, urllib.request
url, query, reply = sys.argv[1:]
request = urllib.request.Request(url, data=open(query, "rb").read(),
                                 headers={"Content-Type": "application/timestamp-query"})
try:
    with urllib.request.urlopen(request, timeout=30) as answer:
        open(reply, "wb").write(answer.read())
except urllib.error.HTTPError as e:
    sys.exit(str(e))
except Exception as e:
    sys.exit(str(getattr(e, "reason", None) or e))
PY
  ); then
    fail "--sign-timestamp $sign_timestamp: the time-stamp server does not answer ($why); try again later, give another server, or leave --sign-timestamp out to sign without a time stamp"
  fi
  openssl ts -reply -in "$work/probe.tsr" -text 2>/dev/null | grep -q '^Status: Granted' ||
    fail "--sign-timestamp $sign_timestamp: the server's answer is no time stamp (is it an RFC 3161 time-stamp server?)"
fi

# --- the packer, which decides the rest before anything else is built ---------------------
win32_build=$build_root/dist-win32
native_build=$build_root/dist-native
# One run at a time per build folder: another would reconfigure it under this one.
dist_lock "$build_root" ||
  fail "the build folder $build_root cannot be made or written; give --build-dir DIR (or MAKE_DISTRIBUTION_BUILD_DIR) with a folder of your own"
step="building mkdat ($native_build)"
say "$step"
run_logged dist_build_mkdat "$native_build" "$jobs"
mkdat=$native_build/tools/mkdat/mkdat
step="preparing"

# decide KIND PREFIX ARGS...: mkdat release ARGS, its result in $decided. Its findings are
# said as this command's own, each after PREFIX, and end the run: KIND usage as a command line
# that cannot be understood, KIND fail as a failed check.
decide() {
  local kind=$1 prefix=$2 line
  shift 2
  decided=$("$mkdat" release "$@" 2>"$work/findings") && return 0
  while IFS= read -r line; do say "$prefix${line#mkdat: }"; done <"$work/findings"
  reported=1
  if [ "$kind" = usage ]; then
    say "see make-distribution.sh --help"
    exit 2
  fi
  say "FAILED: $out_dir left as it was"
  exit 1
}
settings=(--version "${version:-1.0.0}" --text "$name" --text "$company" --text "$copyright")
[ -z "${SOURCE_DATE_EPOCH+set}" ] || settings+=(--source-date-epoch "$SOURCE_DATE_EPOCH")
decide usage "" settings "${settings[@]}"
version=$decided
# OUT_DIR is replaced as a whole, so it may hold nothing but an earlier distribution.
decide fail "" out-dir "$out_dir"
if [ -n "$icon" ]; then
  decide fail "" icon "$icon"
  icon=$(cd "$(dirname -- "$icon")" && pwd -P)/$(basename -- "$icon")
fi
# The display name as the installer will show it, and the archive's file name.
names=(names "$source_dir")
[ $given_name = 0 ] || names+=(--name "$name")
[ $given_dir_install = 0 ] || names+=(--dir-install "$dir_install")
[ $given_dat_name = 0 ] || names+=(--dat-name "$dat_name")
decide fail "" "${names[@]}"
{ IFS= read -r display_name; IFS= read -r dat_name; } <<<"$decided"
if [ -n "$sign_pkcs12" ]; then
  description=$(printf '%s\n' "$certificate" | sed -n '/BEGIN CERTIFICATE/,/END CERTIFICATE/p' |
    openssl x509 -noout -ext extendedKeyUsage -startdate -enddate -dateopt iso_8601 2>&1) || true
  decide fail "--sign-pkcs12 $sign_pkcs12: " certificate "$description"
  while IFS= read -r line; do
    [ -z "$line" ] || warn "--sign-pkcs12 $sign_pkcs12: $line"
  done <<<"$decided"
fi

# --- staging ------------------------------------------------------------------------------
# Every check has passed: the folders are made now. The first one made on OUT_DIR's path goes
# again should the run fail.
folder=$(dirname -- "$out_dir")
while [ ! -e "$folder" ]; do made_from=$folder; folder=$(dirname -- "$folder"); done
mkdir -p -- "$(dirname -- "$out_dir")" || fail "cannot make the folder $(dirname -- "$out_dir")"
staging=$(mktemp -d "$(dirname "$out_dir")/.$(basename "$out_dir").new-XXXXXX" 2>/dev/null) ||
  fail "cannot make a folder beside $out_dir (is $(dirname "$out_dir") writable?)"

step="packing $source_dir"
# The packer's warnings now; its summary with the result, once the archive is where it names.
pack_summary=$("$mkdat" pack "$source_dir" -o "$staging/$dat_name.dat" "${pack_args[@]}" 2>"$work/log")
show_log "$work/log" all
rm -f -- "$work/log"
pack_summary=${pack_summary//"$staging"/"$out_dir"}

# --- the pin: Setup.exe installs from this archive only, and only its very bytes ----------
# Its file lies in the build folder, not in the distribution; its path is ASCII whatever the
# archive's name, for the resource compiler. It is replaced only when it differs, so that an
# unchanged product links nothing again.
step="pinning $dat_name.dat"
pin_file=$build_root/archive.pin
run_logged "$mkdat" pin "$staging/$dat_name.dat" -o "$work/archive.pin"
cmp -s -- "$work/archive.pin" "$pin_file" || cp -- "$work/archive.pin" "$pin_file"

step="building Setup.exe ($win32_build)"
say "$step"
# Every setting is given whenever one changed: the build folder's cache keeps the last run's.
# With the same settings the folder is not configured again (the build itself configures
# anew when a CMake file changed).
configure=(-S "$repo" -B "$win32_build" --preset win32 -DBUILD_TESTING=OFF
           "-DSETUP_DISPLAY_NAME=$display_name" "-DSETUP_VERSION=$version"
           "-DSETUP_COMPANY=$company" "-DSETUP_COPYRIGHT=$copyright" "-DSETUP_ICON=$icon"
           "-DSETUP_PIN_FILE=$pin_file")
configured=$win32_build/.make-distribution-settings
printf '%s\0' "${configure[@]}" >"$work/settings"
if [ ! -f "$win32_build/build.ninja" ] || ! cmp -s -- "$work/settings" "$configured"; then
  rm -f -- "$configured"
  run_logged cmake "${configure[@]}"
  cp -- "$work/settings" "$configured"
fi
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
  # What is shipped is what Windows checks: the signature over the file as it stands, its
  # certificate's chain (to the file's own certificates or the system's authorities) and
  # the time stamp's.
  step="verifying the signature of Setup.exe (osslsigncode verify)"
  run_logged osslsigncode verify -in "$staging/Setup.exe" -CAfile "$work/trust.pem"
fi
# The download check a user makes, on what ships: every byte of the archive and the pin that
# the final Setup.exe carries (mkdat pin has refused an unsound archive already).
step="verifying $dat_name.dat against the pin of Setup.exe"
run_logged "$mkdat" verify "$staging/$dat_name.dat" --setup "$staging/Setup.exe"
[ -z "${SOURCE_DATE_EPOCH:-}" ] ||
  touch -d "@$SOURCE_DATE_EPOCH" -- "$staging/Setup.exe" "$staging/$dat_name.dat"

# --- SHA256SUMS: both files' checksums, as sha256sum -c reads them --------------------------
step="writing SHA256SUMS"
(cd "$staging" && sha256sum -- Setup.exe "$dat_name.dat" >SHA256SUMS)
[ -z "${SOURCE_DATE_EPOCH:-}" ] || touch -d "@$SOURCE_DATE_EPOCH" -- "$staging/SHA256SUMS"

# The summary, made while the old distribution is still in place.
signed="unsigned" summary=(summary "$staging" --as "$out_dir" --name "$display_name" --version "$version")
[ -z "$sign_pkcs12" ] || { signed="signed"; summary+=(--signed); }
[ -z "$sign_timestamp" ] || summary+=(--time-stamped)
if [ $json = 1 ]; then
  step="writing the summary"
  decide fail "" "${summary[@]}"
fi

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
staging="" made_from=""
chmod "$(printf '%04o' $((0777 & ~0$(umask))))" -- "$out_dir"  # mktemp made it private
trap - INT TERM HUP

if [ $json = 1 ]; then
  [ -z "$pack_summary" ] || printf '%s\n' "$pack_summary" >&2
  printf '%s\n' "$decided"
else
  [ -z "$pack_summary" ] || printf '%s\n' "$pack_summary"
fi
say "done: $out_dir holds Setup.exe ($display_name $version, $signed) and $dat_name.dat"
