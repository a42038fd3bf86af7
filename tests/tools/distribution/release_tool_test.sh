#!/usr/bin/env bash
# The distributor's command as a release tool: what it checks before it builds, --strict, an
# interrupted run, and the release settings of one complete run (the options file's
# byte-order mark, a tag as the version, company, copyright, icon, excludes, links, the time
# and the JSON summary).
#   release_tool_test.sh early-checks|strict|interrupted|release-settings|time-stamped|
#                        signature-check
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
    [[ $(last_line) == "make-distribution: FAILED"*"${case_out:-$out} left as it was" ]] || fail "$3: last line: $(last_line)"
  fi
  [ ! -s "$scratch/out" ] || fail "$3: printed on stdout: $(cat "$scratch/out")"
  ! grep -q -- "\.new-" "$scratch/err" || fail "$3: names the staging folder: $(grep -- .new- "$scratch/err")"
  [ "$(tree_sums "$out")" = "$before" ] || fail "$3: the old distribution changed"
  [ -z "$(leftovers "$out")" ] || fail "$3: left beside it: $(leftovers "$out")"
}

# dated_p12 NAME NOT_BEFORE NOT_AFTER: $scratch/NAME.p12, a self-signed code-signing
# certificate valid between the two times (YYYYMMDDHHMMSSZ) and its key, without a password.
dated_p12() {
  local ca=$scratch/ca-$1
  mkdir -p "$ca" && : >"$ca/index" && echo 01 >"$ca/serial"
  printf '%s\n' "[ca]" "default_ca = d" "[d]" "database = $ca/index" "new_certs_dir = $ca" \
    "serial = $ca/serial" "default_md = sha256" "policy = p" "x509_extensions = e" \
    "[p]" "commonName = supplied" \
    "[e]" "keyUsage = critical,digitalSignature" "extendedKeyUsage = codeSigning" >"$ca/ca.cnf"
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$1" -keyout "$ca/key.pem" -out "$ca/req.pem" \
    >/dev/null 2>&1
  openssl ca -batch -config "$ca/ca.cnf" -selfsign -keyfile "$ca/key.pem" -in "$ca/req.pem" \
    -out "$ca/cert.pem" -startdate "$2" -enddate "$3" >/dev/null 2>&1
  openssl pkcs12 -export -inkey "$ca/key.pem" -in "$ca/cert.pem" -out "$scratch/$1.p12" \
    -passout pass: >/dev/null 2>&1
}

# time_stamp_stub: a web server on loopback in $stub_url that answers a time-stamp query with
# HTTP 500 at /error, with bytes that are no time stamp at /junk, and at /tsa with a time
# stamp of openssl ts -reply (the authority of $scratch/tsa, made by signer_and_authority).
# It ends with the test.
time_stamp_stub() {
  python3 - "$scratch/stub-port" "$scratch/tsa/ts.cnf" <<'PY' &
import http.server, subprocess, sys
class Stub(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        body = b"not a time stamp"
        if self.path == "/tsa":
            body = subprocess.run(["openssl", "ts", "-reply", "-queryfile", "/dev/stdin",
                                   "-config", sys.argv[2], "-out", "/dev/stdout"],
                                  input=query, capture_output=True, check=True).stdout
        self.send_response(500 if self.path == "/error" else 200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Stub)
with open(sys.argv[1] + ".new", "w") as f:
    f.write(str(server.server_port))
import os
os.rename(sys.argv[1] + ".new", sys.argv[1])
server.serve_forever()
PY
  stub_pid=$!
  trap 'kill "$stub_pid" 2>/dev/null; rm -rf -- "$scratch"' EXIT
  for _ in $(seq 100); do [ -s "$scratch/stub-port" ] && break; sleep 0.1; done
  stub_url=http://127.0.0.1:$(cat "$scratch/stub-port")
}

# signer_and_authority: $scratch/tsa/signer.p12, a self-signed code-signing certificate and
# its key without a password, and a time-stamping authority certified by it, configured for
# openssl ts -reply in $scratch/tsa/ts.cnf.
signer_and_authority() {
  local t=$scratch/tsa
  mkdir -p "$t" && echo 01 >"$t/serial"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Test Distributor" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$t/signer.key" -out "$t/signer.pem" >/dev/null 2>&1
  openssl pkcs12 -export -inkey "$t/signer.key" -in "$t/signer.pem" -out "$t/signer.p12" \
    -passout pass: >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=Test Time Stamps" -keyout "$t/tsa.key" \
    -out "$t/tsa.csr" >/dev/null 2>&1
  printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=critical,timeStamping" >"$t/tsa.ext"
  openssl x509 -req -in "$t/tsa.csr" -CA "$t/signer.pem" -CAkey "$t/signer.key" -CAcreateserial \
    -days 2 -extfile "$t/tsa.ext" -out "$t/tsa.pem" >/dev/null 2>&1
  printf '%s\n' "[tsa]" "default_tsa = t" "[t]" "serial = $t/serial" "signer_cert = $t/tsa.pem" \
    "signer_key = $t/tsa.key" "certs = $t/tsa.pem" "signer_digest = sha256" \
    "default_policy = 1.2.3.4.1" "digests = sha256" "ess_cert_id_alg = sha256" >"$t/ts.cnf"
}

case $case in
early-checks)
  # Each mistake is found before anything is built: only the packer that decides is built
  # (once, in a build folder of this test's own); Setup.exe's build folder and the pin are
  # never made, nothing is packed, and no folder is made on OUT_DIR's path.
  build=$DIST_BUILD/early-checks
  rm -rf -- "$build/dist-win32" "$build/archive.pin"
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
  # Code-signing certificates out of date: expired, and not valid yet.
  dated_p12 expired 20200101000000Z 20210101000000Z
  dated_p12 future 20990101000000Z 21000101000000Z
  time_stamp_stub
  printf 'not an icon at all, but long enough' >"$scratch/bad.ico"
  head -c 6 /dev/zero >"$scratch/short.ico"
  printf 'x' >"$scratch/file"
  mkdir -p "$scratch/bare" && echo data >"$scratch/bare/readme.txt"
  no_options="has no options.setup.txt at its top: give --name TEXT and --dir-install TEMPLATE"
  while IFS='|' read -r code text args; do
    eval "set -- $args"
    # A case names SOURCE_DIR and OUT_DIR, or gives options to the product and $out.
    case $1 in -*) set -- "$product" "$out" "$@" ;; esac
    case_out=$2
    run "$@"
    expect_failure "$code" "$text" "$args"
    [ ! -e "$build/dist-win32" ] && [ ! -e "$build/archive.pin" ] || fail "$args: Setup.exe's build started"
    [ ! -e "$scratch/new" ] || fail "$args: made $(find "$scratch/new")"
    ! grep -q "building Setup.exe" "$scratch/err" || fail "$args: said it builds Setup.exe"
  done <<CASES
1|the password does not open it|--sign-pkcs12 "$scratch/plain.p12" --sign-password-file "$scratch/wrong"
1|the password does not open it|--sign-pkcs12 "$scratch/plain.p12"
1|not a PKCS#12 file|--sign-pkcs12 "$scratch/bad.ico"
1|warning made an error by --strict: --sign-pkcs12 $scratch/plain.p12: the certificate has no code-signing purpose|--strict --sign-pkcs12 "$scratch/plain.p12" --sign-password-file "$scratch/password"
1|--sign-pkcs12 $scratch/expired.p12: the certificate has expired: it is valid from 2020-01-01 00:00:00Z to 2021-01-01 00:00:00Z|--sign-pkcs12 "$scratch/expired.p12"
1|--sign-pkcs12 $scratch/future.p12: the certificate is not valid yet: it is valid from 2099-01-01 00:00:00Z to 2100-01-01 00:00:00Z|--sign-pkcs12 "$scratch/future.p12"
1|--sign-pkcs12 $scratch/expired.p12: the certificate has expired|"$product" "$scratch/new/deep/dist" --sign-pkcs12 "$scratch/expired.p12"
1|--sign-timestamp http://127.0.0.1:1/: the time-stamp server does not answer (|--sign-pkcs12 "$scratch/plain.p12" --sign-password-file "$scratch/password" --sign-timestamp http://127.0.0.1:1/
1|--sign-timestamp $stub_url/error: the time-stamp server does not answer (HTTP Error 500|--sign-pkcs12 "$scratch/plain.p12" --sign-password-file "$scratch/password" --sign-timestamp $stub_url/error
1|--sign-timestamp $stub_url/junk: the server's answer is no time stamp|--sign-pkcs12 "$scratch/plain.p12" --sign-password-file "$scratch/password" --sign-timestamp $stub_url/junk
1|not an icon file (.ico): no icon header|--icon "$scratch/bad.ico"
1|not an icon file (.ico): too short|--icon "$scratch/short.ico"
1|--icon $scratch/none.ico: no readable file|--icon "$scratch/none.ico"
1|not an icon file (.ico): no icon header|"$product" "$scratch/new/dist" --icon "$scratch/bad.ico"
1|$scratch/bare: the product $no_options|"$scratch/bare" "$out"
1|$scratch/bare: the product $no_options|"$scratch/bare" "$out" --name "Игра"
1|$scratch/bare: the product $no_options|"$scratch/bare" "$out" --dir-install "{pfile}Игра"
1|$scratch/bare: the product $no_options|"$scratch/bare" "$scratch/new/dist" --name "Игра"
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
assert sorted(os.listdir(out)) == sorted(names + ["SHA256SUMS"]), os.listdir(out)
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

time-stamped)
  # A time-stamp server that answers: asked before the build, then again by osslsigncode, and
  # the signed Setup.exe verifies with its time stamp.
  signer_and_authority
  time_stamp_stub
  make_distribution "$product" "$out" --sign-pkcs12 "$scratch/tsa/signer.p12" \
    --sign-timestamp "$stub_url/tsa" --json
  expect_status 0 "signing with a time stamp"
  python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); assert s["time_stamped"] is True, s' \
    "$scratch/out" || fail "the summary says no time stamp"
  osslsigncode verify -in "$out/Setup.exe" -CAfile "$scratch/tsa/signer.pem" \
    -TSA-CAfile "$scratch/tsa/signer.pem" >"$scratch/verify.log" 2>&1 || fail "osslsigncode verify"
  grep -q "Timestamp Server Signature verification: ok" "$scratch/verify.log" ||
    { fail "no verified time stamp"; cat "$scratch/verify.log" >&2; }
  ;;

signature-check)
  # A signature that does not verify is never shipped: a stand-in osslsigncode signs with the
  # real one, then changes a byte of what it signed, and the old distribution stays.
  old_distribution
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Test Distributor" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
    >/dev/null 2>&1
  openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
    -out "$scratch/open.p12" -passout pass: >/dev/null 2>&1
  make_distribution "$product" "$scratch/good" --sign-pkcs12 "$scratch/open.p12"
  expect_status 0 "signing with the real osslsigncode"
  mkdir -p "$scratch/broken"
  cat >"$scratch/broken/osslsigncode" <<STUB
#!/bin/sh
$(command -v osslsigncode) "\$@" || exit
[ "\$1" = sign ] || exit 0
for a; do [ "\$previous" = -out ] && out=\$a; previous=\$a; done
python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(0x700); b = f.read(1); f.seek(0x700); f.write(bytes([b[0] ^ 0xFF]))' "\$out"
STUB
  chmod +x "$scratch/broken/osslsigncode"
  PATH=$scratch/broken:$PATH make_distribution "$product" "$out" --sign-pkcs12 "$scratch/open.p12"
  expect_failure 1 "FAILED while verifying the signature of Setup.exe (osslsigncode verify): $out left as it was" \
    "a signed Setup.exe that does not verify"
  ;;

*) echo "unknown case $case" >&2; exit 2 ;;
esac
finish
