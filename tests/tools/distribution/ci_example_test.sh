#!/usr/bin/env bash
# The README's distributor steps as written: its recipe for a throwaway code-signing key, then
# its CI example from the set-up to the checks of the signed distribution, in the repository
# as a runner's checkout, without the one line that needs the network (the time stamp).
#   (environment: see lib.sh)
. "$(dirname "$0")/lib.sh"
readme=$REPO/README.md

# block MARKER: the fenced block that follows the README's line <!-- MARKER...
block() {
  awk -v marker="<!-- $1" '
    index($0, marker) == 1 { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}
block signing-key >"$scratch/key.sh"
block ci-example | grep -v '# network$' >"$scratch/ci.sh"
[ -s "$scratch/key.sh" ] && grep -q 'extendedKeyUsage=codeSigning' "$scratch/key.sh" ||
  { fail "no key recipe with the code-signing purpose in the README"; finish; }
grep -q '^make-distribution ' "$scratch/ci.sh" && grep -q '^osslsigncode verify' "$scratch/ci.sh" ||
  { fail "no CI example in the README"; finish; }

# The key, as a distributor makes it.
mkdir -p "$scratch/keys"
printf 'ci pass phrase\n' >"$scratch/keys/codesign.pass"
(cd "$scratch/keys" && bash -euo pipefail "$scratch/key.sh") >"$scratch/key.log" 2>&1 ||
  { fail "the README's key recipe"; cat "$scratch/key.log" >&2; }
openssl x509 -in "$scratch/keys/codesign.pem" -noout -ext extendedKeyUsage 2>/dev/null |
  grep -q "Code Signing" || fail "the recipe's certificate has no code-signing purpose"

# The job, with its settings and secrets, for a product with an options file and for one
# without; the build folders shared with the other tests.
mkdir -p "$scratch/bare"
cp -r "$REPO/samples/product/." "$scratch/bare/"
rm -f "$scratch/bare"/[oO]ptions.setup.txt
while IFS='|' read -r product name; do
  status=0
  (
    cd "$REPO"
    PRODUCT=$product NAME=$name DIR_INSTALL='{pfile}{name}' TAG=v3.4.5 \
      SIGNING_CA=$scratch/keys/codesign.pem \
      SIGNING_P12_BASE64=$(base64 -w0 "$scratch/keys/codesign.p12") SIGNING_PASSWORD='ci pass phrase' \
      MAKE_DISTRIBUTION_BUILD_DIR=$DIST_BUILD TMPDIR=$scratch bash "$scratch/ci.sh"
  ) >"$scratch/out" 2>"$scratch/err" || status=$?
  expect_status 0 "the README's CI example with $product"
  grep -q "^Signature verification: ok" "$scratch/out" || fail "$product: the signature was not verified"
  grep -q ": OK, .* against .*: 6 same, 0 different" "$scratch/out" ||
    { fail "$product: mkdat verify --against"; cat "$scratch/out" >&2; }
  # The download check: the archive against the pin of the signed Setup.exe.
  grep -q ": OK, .*; against the pin of .*/dist/Setup.exe: same$" "$scratch/out" ||
    { fail "$product: mkdat verify --setup"; cat "$scratch/out" >&2; }
  python3 -c '
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
summary = json.loads(text[text.index("{\n"):])
assert summary["version"] == "3.4.5" and summary["signed"] is True, summary
assert summary["name"] == sys.argv[2], summary
' "$scratch/out" "$name" || fail "$product: the JSON summary"
done <<CASES
$REPO/samples/product|Демо-программа CI
$scratch/bare|Без файла настроек
CASES
finish
