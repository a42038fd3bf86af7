#!/usr/bin/env bash
# Signing in the distributor's command: a throwaway self-signed certificate, the password from
# a file and from the environment, the signature checked by osslsigncode, a wrong password
# that leaves the old distribution whole, and the signed Setup.exe installing under Wine.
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

# A wrong password: nothing signed, the signed distribution stays.
before=$(tree_sums "$out")
printf 'wrong\n' >"$scratch/wrong"
make_distribution "$product" "$out" --name "Игра" --sign-pkcs12 "$scratch/cert.p12" \
  --sign-password-file "$scratch/wrong"
expect_status 1 "signing with a wrong password"
[[ $(last_line) == "make-distribution: FAILED while signing"* ]] || fail "last line: $(last_line)"
[ "$(tree_sums "$out")" = "$before" ] || fail "a failed signing changed the distribution"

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
