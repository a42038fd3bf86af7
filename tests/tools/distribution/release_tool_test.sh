#!/usr/bin/env bash
# The distributor's command as a release tool: what it checks before it builds, --strict, an
# interrupted run, and the release settings of one complete run (the options file's
# byte-order mark, a tag as the version, company, copyright, icon, excludes, links, the time
# and the JSON summary).
#   release_tool_test.sh early-checks|strict|interrupted|release-settings
#   (environment: see lib.sh; RESOURCES_TEST, the Setup.exe resource test program)
. "$(dirname "$0")/lib.sh"
case=$1
product=$REPO/samples/product
out=$scratch/dist

# An earlier distribution to keep whole: the command only looks at the names.
old_distribution() {
  mkdir -p "$out" && printf 'MZ old' >"$out/Setup.exe" && printf 'old' >"$out/Old.dat"
  before=$(tree_sums "$out")
}
# expect_failure STATUS TEXT WHAT: the run failed as expected, said TEXT, ended with the
# FAILED line, printed nothing on stdout, named no staging folder and left the old
# distribution whole.
expect_failure() {
  expect_status "$1" "$3"
  grep -qF -- "$2" "$scratch/err" || { fail "$3: no \"$2\" in:"; cat "$scratch/err" >&2; }
  if [ "$1" = 1 ]; then
    [[ $(last_line) == "make-distribution: FAILED"*"$out left as it was" ]] || fail "$3: last line: $(last_line)"
  fi
  [ ! -s "$scratch/out" ] || fail "$3: printed on stdout: $(cat "$scratch/out")"
  ! grep -q -- "\.new-" "$scratch/err" || fail "$3: names the staging folder: $(grep -- .new- "$scratch/err")"
  [ "$(tree_sums "$out")" = "$before" ] || fail "$3: the old distribution changed"
  [ -z "$(leftovers "$out")" ] || fail "$3: left beside it: $(leftovers "$out")"
}

case $case in
early-checks)
  # Each mistake is found before anything is built: the build folder is never made.
  build=$scratch/build
  run() {
    status=0
    "$REPO/tools/make-distribution.sh" --build-dir "$build" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  }
  old_distribution
  printf 'right\n' >"$scratch/password" && printf 'wrong\n' >"$scratch/wrong"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=No Purpose" \
    -keyout "$scratch/key.pem" -out "$scratch/cert.pem" >/dev/null 2>&1
  openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/plain.p12" -passout "file:$scratch/password" >/dev/null 2>&1
  printf 'not an icon at all, but long enough' >"$scratch/bad.ico"
  head -c 6 /dev/zero >"$scratch/short.ico"
  printf 'x' >"$scratch/file"
  while IFS='|' read -r code text args; do
    eval "set -- $args"
    run "$product" "$out" "$@"
    expect_failure "$code" "$text" "$args"
    [ ! -e "$build/dist-native" ] || fail "$args: the build started"
  done <<CASES
1|the password does not open it|--sign-pkcs12 "$scratch/plain.p12" --sign-password-file "$scratch/wrong"
1|the password does not open it|--sign-pkcs12 "$scratch/plain.p12"
1|not a PKCS#12 file|--sign-pkcs12 "$scratch/bad.ico"
1|warning made an error by --strict: --sign-pkcs12 $scratch/plain.p12: the certificate has no code-signing purpose|--strict --sign-pkcs12 "$scratch/plain.p12" --sign-password-file "$scratch/password"
1|not an icon file (.ico): no icon header|--icon "$scratch/bad.ico"
1|not an icon file (.ico): too short|--icon "$scratch/short.ico"
1|--icon $scratch/none.ico: no readable file|--icon "$scratch/none.ico"
2|--version 2.1.0-rc1: give X.Y.Z|--version 2.1.0-rc1
2|--version v2.1: give X.Y.Z|--version v2.1
2|cannot hold a line break|--company "\$(printf 'A\\nB')"
1|give --build-dir DIR|--build-dir "$scratch/file"
CASES
  # The time is checked as well.
  status=0
  SOURCE_DATE_EPOCH=yesterday "$REPO/tools/make-distribution.sh" "$product" "$out" --build-dir "$build" \
    >"$scratch/out" 2>"$scratch/err" || status=$?
  expect_failure 2 "SOURCE_DATE_EPOCH=yesterday: give seconds since 1970" "SOURCE_DATE_EPOCH=yesterday"
  ;;

strict)
  # A packer's warning made an error: found by the pack, before the Windows build.
  old_distribution
  mkdir -p "$scratch/src" && echo a >"$scratch/src/Readme.txt" && echo b >"$scratch/src/README.txt"
  make_distribution "$scratch/src" "$out" --name "Игра" --dir-install "{pfile}{name}" --strict
  expect_failure 1 "mkdat: warning made an error by --strict: " "--strict with a case collision"
  grep -q "differ only in letter case" "$scratch/err" || fail "--strict: the warning is not named"
  grep -q "building Setup.exe" "$scratch/err" && fail "--strict: Setup.exe was built"
  ;;

interrupted)
  # A run stopped by SIGINT (Ctrl+C) or SIGTERM (a CI runner's cancel) during the build: its
  # last line is still the FAILED line, and the old distribution stays whole. The build is a
  # stand-in that waits, so that the signal comes while it runs.
  old_distribution
  mkdir -p "$scratch/slow"
  printf '#!/bin/sh\ntouch "$STARTED"\nsleep 60\n' >"$scratch/slow/cmake"
  chmod +x "$scratch/slow/cmake"
  for signal in INT TERM; do
    rm -f "$scratch/started"
    # A job started in the background has SIGINT ignored; the command gets it as from a
    # terminal, and the whole process group gets the signal.
    STARTED=$scratch/started PATH=$scratch/slow:$PATH env --default-signal=INT,TERM setsid \
      "$REPO/tools/make-distribution.sh" "$product" "$out" --build-dir "$DIST_BUILD/interrupted" \
      >"$scratch/out" 2>"$scratch/err" &
    pid=$!
    for _ in $(seq 600); do [ -e "$scratch/started" ] && break; sleep 0.1; done
    kill -"$signal" -- -"$pid"
    status=0
    wait "$pid" || status=$?
    code=$((128 + $(kill -l "$signal")))
    expect_failure "$code" "building mkdat" "SIG$signal"
    [ "$(last_line)" = "make-distribution: FAILED while building mkdat ($DIST_BUILD/interrupted/dist-native): interrupted; $out left as it was" ] ||
      fail "SIG$signal: last line: $(last_line)"
  done
  ;;

release-settings)
  # A product with a UTF-8 options file that starts with a byte-order mark, a cache to leave
  # out and a link to a file outside it.
  src=$scratch/product
  mkdir -p "$src/cache" "$scratch/shared"
  cp -r "$product/." "$src/"
  rm -f "$src"/[oO]ptions.setup.txt
  printf '\xEF\xBB\xBFname=Тест\r\ndir_install={pfile}{name}\r\n' >"$src/options.setup.txt"
  echo temp >"$src/cache/build.tmp"
  echo licence >"$scratch/shared/licence.txt"
  ln -s "$scratch/shared/licence.txt" "$src/licence.txt"
  convert -size 32x32 xc:'#336699' -define icon:auto-resize=32,16 "$scratch/product.ico"
  export SOURCE_DATE_EPOCH=1700000000
  make_distribution "$src" "$out" --version v2.1.0 --company 'ООО "Ромашка"' \
    --copyright "© 2026 Ромашка" --icon "$scratch/product.ico" --exclude cache \
    --follow-outside-links --json
  expect_status 0 "a release run"
  [ "$(last_line)" = "make-distribution: done: $out holds Setup.exe (Тест 2.1.0, unsigned) and Тест.dat" ] ||
    fail "last line: $(last_line)"
  grep -qx "$out/Тест.dat: [0-9]* entries, [0-9]* bytes" "$scratch/err" || fail "no pack summary"

  # The JSON summary: every file with its size and SHA-256, as sha256sum and stat see them.
  python3 - "$scratch/out" "$out" <<'PY' || fail "the JSON summary"
import hashlib, json, os, sys
summary = json.load(open(sys.argv[1], encoding="utf-8"))
out = sys.argv[2]
assert summary["distribution"] == out, summary
assert (summary["name"], summary["version"], summary["signed"]) == ("Тест", "2.1.0", False), summary
names = [f["name"] for f in summary["files"]]
assert names == ["Setup.exe", "Тест.dat"], names
assert sorted(os.listdir(out)) == sorted(names), os.listdir(out)
for f in summary["files"]:
    data = open(os.path.join(out, f["name"]), "rb").read()
    assert f["size"] == len(data), f
    assert f["sha256"] == hashlib.sha256(data).hexdigest(), f
PY
  for file in "$out/Setup.exe" "$out/Тест.dat"; do
    [ "$(stat -c %Y "$file")" = 1700000000 ] || fail "$file: time $(stat -c %Y "$file")"
  done

  # The archive: the link's file in, the cache out, and the same as the folder read alike.
  "$DIST_BUILD/dist-native/tools/mkdat/mkdat" list "$out/Тест.dat" >"$scratch/list"
  grep -q ' licence.txt$' "$scratch/list" || fail "the link outside the product was not followed"
  grep -q 'cache' "$scratch/list" && fail "the cache was packed"
  "$DIST_BUILD/dist-native/tools/mkdat/mkdat" verify "$out/Тест.dat" --against "$src" \
    --exclude cache >"$scratch/verify" 2>&1 || { fail "verify --against"; cat "$scratch/verify" >&2; }

  # Setup.exe's version information and icons, as Windows reads them.
  SETUP_RESOURCES_EXE=$out/Setup.exe SETUP_RESOURCES_NAME="Тест" SETUP_RESOURCES_VERSION=2.1.0 \
    SETUP_RESOURCES_COMPANY='ООО "Ромашка"' SETUP_RESOURCES_COPYRIGHT="© 2026 Ромашка" \
    SETUP_RESOURCES_ICON=$scratch/product.ico \
    "$WINE_RUN" "$RESOURCES_TEST" >"$scratch/resources.log" 2>&1 ||
    { fail "Setup.exe's resources"; cat "$scratch/resources.log" >&2; }
  ;;

*) echo "unknown case $case" >&2; exit 2 ;;
esac
finish
