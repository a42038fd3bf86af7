#!/usr/bin/env bash
# Signing in the distributor's command: a throwaway self-signed certificate, the password from
# a file and from the environment, a key without a password, the signature checked by
# osslsigncode, a wrong password found before the build, the signing time from
# SOURCE_DATE_EPOCH, and the signed Setup.exe installing under Wine.
#   (environment: see lib.sh; UIDRIVER, the window driver uidriver.exe)
. "$(dirname "$0")/lib.sh"
for tool in openssl osslsigncode; do
  command -v $tool >/dev/null || { echo "FAIL: the test needs $tool (scripts/setup-machine.sh)" >&2; exit 1; }
done
product=$REPO/samples/product
out=$scratch/dist

# The distributor's certificate and key, the PKCS#12 file protected by a password.
printf 'pass phrase 1\n' >"$scratch/password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Test Distributor" \
  -keyout "$scratch/key.pem" -out "$scratch/cert.pem" >/dev/null 2>&1
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
  -out "$scratch/cert.p12" -passout "file:$scratch/password" >/dev/null 2>&1

# verify_signature FILE: the signature is there, its certificate is the test's own (trusted
# here as its own authority) and the file's hash matches the signed one.
verify_signature() {
  osslsigncode verify -in "$1" -CAfile "$scratch/cert.pem" >"$scratch/verify.log" 2>&1
}

make_distribution "$product" "$out" --name "Игра" --version 1.4.0 \
  --sign-pkcs12 "$scratch/cert.p12" --sign-password-file "$scratch/password"
expect_status 0 "signing with the password from a file"
[ "$(last_line)" = "make-distribution: done: $out holds Setup.exe (Игра 1.4.0, signed) and Игра.dat" ] ||
  fail "last line: $(last_line)"
if verify_signature "$out/Setup.exe"; then
  grep -q "Signature verification: ok" "$scratch/verify.log" || fail "no verified signature"
else
  fail "osslsigncode verify"; cat "$scratch/verify.log" >&2
fi
[ -x "$out/Setup.exe" ] || fail "the signed Setup.exe is not executable"

# One changed byte in the signed code: the hash no longer matches.
cp "$out/Setup.exe" "$scratch/tampered.exe"
printf '\x90' | dd of="$scratch/tampered.exe" bs=1 seek=$((0x700)) conv=notrunc 2>/dev/null
cmp -s "$out/Setup.exe" "$scratch/tampered.exe" && printf '\xcc' |
  dd of="$scratch/tampered.exe" bs=1 seek=$((0x700)) conv=notrunc 2>/dev/null
verify_signature "$scratch/tampered.exe" && fail "a changed byte still verifies"

# The pin: every digest agrees with b3sum, and the pin is part of what the signature covers.
python3 "$(dirname "$0")/check_digests.py" "$out/Setup.exe" "$out/Игра.dat" || fail "digests against b3sum"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
cp "$out/Setup.exe" "$scratch/repinned.exe"
pin_at=$(python3 -c 'import re, sys
m = re.search(rb"[0-9a-f]{64}\n", open(sys.argv[1], "rb").read())
print(m.start() if m else "")' "$scratch/repinned.exe")
if [ -z "$pin_at" ]; then
  fail "no pin in the signed Setup.exe"
else
  printf 'x' | dd of="$scratch/repinned.exe" bs=1 seek="$pin_at" conv=notrunc 2>/dev/null
  verify_signature "$scratch/repinned.exe" && fail "a changed pin still verifies"
fi

# A wrong password: found before anything is built or packed, the signed distribution stays.
before=$(tree_sums "$out")
printf 'wrong\n' >"$scratch/wrong"
make_distribution "$product" "$out" --name "Игра" --sign-pkcs12 "$scratch/cert.p12" \
  --sign-password-file "$scratch/wrong"
expect_status 1 "signing with a wrong password"
[ "$(cat "$scratch/err")" = "make-distribution: --sign-pkcs12 $scratch/cert.p12: the password does not open it (give the right one in --sign-password-file or MAKE_DISTRIBUTION_SIGN_PASSWORD; none for a key without one)
make-distribution: FAILED: $out left as it was" ] || { fail "a wrong password:"; cat "$scratch/err" >&2; }
[ ! -s "$scratch/out" ] || fail "a wrong password: printed $(cat "$scratch/out")"
[ "$(tree_sums "$out")" = "$before" ] || fail "a failed signing changed the distribution"

# A key exported with an empty password (Enter at openssl's prompt), with no password file
# and no variable: signed with none.
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
  -out "$scratch/open.p12" -passout pass: >/dev/null 2>&1
make_distribution "$product" "$scratch/open" --name "Игра" --sign-pkcs12 "$scratch/open.p12"
expect_status 0 "signing with a key without a password"
verify_signature "$scratch/open/Setup.exe" || fail "osslsigncode verify (a key without a password)"

# SOURCE_DATE_EPOCH is the signing time: two runs sign to the same bytes.
for run in 1 2; do
  SOURCE_DATE_EPOCH=1700000000 make_distribution "$product" "$scratch/time$run" --name "Игра" \
    --sign-pkcs12 "$scratch/open.p12"
  expect_status 0 "signing at SOURCE_DATE_EPOCH, run $run"
done
cmp -s "$scratch/time1/Setup.exe" "$scratch/time2/Setup.exe" ||
  fail "two signatures at the same SOURCE_DATE_EPOCH differ"
verify_signature "$scratch/time1/Setup.exe" || fail "verify (signed at SOURCE_DATE_EPOCH)"
grep -q "Signing time: Nov 14 22:13:20 2023 GMT" "$scratch/verify.log" ||
  { fail "the signing time is not SOURCE_DATE_EPOCH"; grep -i time "$scratch/verify.log" >&2; }

# The password from the environment.
mkdir -p "$scratch/env"
MAKE_DISTRIBUTION_SIGN_PASSWORD='pass phrase 1' make_distribution "$product" "$scratch/env/dist" \
  --name "Игра" --sign-pkcs12 "$scratch/cert.p12"
expect_status 0 "signing with the password from the environment"
verify_signature "$scratch/env/dist/Setup.exe" || fail "osslsigncode verify (environment)"

# The signed installer installs, every file byte for byte.
"$WINE_RUN" "$UIDRIVER" install "$(win_path "$out/Setup.exe")" \
  --folder "$(win_path "$scratch/installed")" --no-open --timeout 120 >"$scratch/install.log" 2>&1 ||
  { fail "uidriver install of the signed Setup.exe"; cat "$scratch/install.log" >&2; }
diff -r -x options.setup.txt "$product" "$scratch/installed" >"$scratch/diff.log" 2>&1 ||
  { fail "installed files differ from the product"; cat "$scratch/diff.log" >&2; }
finish
