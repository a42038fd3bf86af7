#!/usr/bin/env bash
# The distributor's command: run by path from another folder, the result in place only when
# every step succeeded, its last line, its help and its version information.
#   make_distribution_test.sh help|other-folder|failed-pack|foreign-out-dir
#   (environment: see lib.sh; RESOURCES_TEST, the Setup.exe resource test program)
. "$(dirname "$0")/lib.sh"
case=$1
product=$REPO/samples/product

# The version information of a Setup.exe, read under Wine with the system's calls.
check_version_info() {
  SETUP_RESOURCES_EXE=$1 SETUP_RESOURCES_NAME=$2 SETUP_RESOURCES_VERSION=$3 \
    "$WINE_RUN" "$RESOURCES_TEST" --gtest_filter='*Version*' >"$scratch/version.log" 2>&1 ||
    { fail "version information of $1 is not $2 $3"; cat "$scratch/version.log" >&2; }
}

case $case in
help)
  status=0
  "$REPO/tools/make-distribution.sh" --help >"$scratch/help" 2>&1 || status=$?
  expect_status 0 "--help"
  for option in --name --dir-install --dat-name --scramble --exclude --follow-outside-links \
                --strict --version --company --copyright --icon --sign-pkcs12 \
                --sign-password-file --sign-timestamp --json --build-dir --jobs --help; do
    grep -qE -- "^ +(-h, )?$option( |$)" "$scratch/help" || fail "--help does not describe $option"
  done
  for args in "--bogus" "$product" "$product out --version 1.2" "$product out --name" \
              "$product out --sign-password x" "$product out --version w1.2.3" \
              "$product out --exclude" "$product out --icon"; do
    status=0
    # shellcheck disable=SC2086  # the cases are word lists
    "$REPO/tools/make-distribution.sh" $args >/dev/null 2>"$scratch/err" || status=$?
    expect_status 2 "make-distribution.sh $args"
  done
  ;;

other-folder)
  # A distributor's own folder, far from the repository, with relative paths.
  mkdir -p "$scratch/home/product"
  cp -r "$product/." "$scratch/home/product/"
  cd "$scratch/home"
  make_distribution product dist --name "Игра" --version 02.5.07  # read as 2.5.7
  expect_status 0 "a run from $scratch/home"
  [ "$(last_line)" = "make-distribution: done: $scratch/home/dist holds Setup.exe (Игра 2.5.7, unsigned) and Игра.dat" ] ||
    fail "last line: $(last_line)"
  [ "$(ls dist | LC_ALL=C sort | tr '\n' ' ')" = "Setup.exe Игра.dat " ] || fail "dist holds: $(ls dist)"
  check_version_info "$scratch/home/dist/Setup.exe" "Игра" "2.5.7"

  # Without --name the options file's name is the product's; the earlier archive goes.
  make_distribution product dist --dat-name other --version 3.0.0.12
  expect_status 0 "a second run into the same folder"
  [ "$(ls dist | LC_ALL=C sort | tr '\n' ' ')" = "Setup.exe other.dat " ] || fail "dist holds: $(ls dist)"
  check_version_info "$scratch/home/dist/Setup.exe" "Демо-программа" "3.0.0.12"
  [ -z "$(leftovers "$scratch/home/dist")" ] || fail "left beside dist: $(leftovers "$scratch/home/dist")"
  ;;

failed-pack)
  # A distribution that works, then sources the packer refuses: the old one stays whole.
  out=$scratch/dist
  make_distribution "$product" "$out" --name "Игра"
  expect_status 0 "the first distribution"
  before=$(tree_sums "$out")
  for bad in CON "a:b" "bin/NUL.txt"; do
    rm -rf "$scratch/src" && mkdir -p "$scratch/src/bin" && echo data >"$scratch/src/readme.txt"
    echo refused >"$scratch/src/$bad"
    make_distribution "$scratch/src" "$out" --name "Игра" --version 9.9.9
    expect_status 1 "packing a source with $bad"
    [[ $(last_line) == "make-distribution: FAILED "*": $out left as it was" ]] ||
      fail "$bad: last line: $(last_line)"
    [ "$(tree_sums "$out")" = "$before" ] || fail "$bad: the old distribution changed"
    [ -z "$(leftovers "$out")" ] || fail "$bad: left beside it: $(leftovers "$out")"
  done
  ;;

foreign-out-dir)
  # OUT_DIR is replaced as a whole, so a folder with other files in it is refused, and so
  # is one inside the source folder.
  mkdir -p "$scratch/mine" && echo keep >"$scratch/mine/notes.txt"
  make_distribution "$product" "$scratch/mine" --name "Игра"
  expect_status 1 "OUT_DIR holding notes.txt"
  [[ $(last_line) == *FAILED* ]] || fail "last line: $(last_line)"
  [ "$(ls "$scratch/mine")" = notes.txt ] || fail "OUT_DIR changed: $(ls "$scratch/mine")"
  mkdir -p "$scratch/src" && echo data >"$scratch/src/readme.txt"
  make_distribution "$scratch/src" "$scratch/src/dist" --name "Игра"
  expect_status 1 "OUT_DIR inside SOURCE_DIR"
  [ ! -e "$scratch/src/dist" ] || fail "OUT_DIR inside SOURCE_DIR was made"
  ;;

*) echo "unknown case $case" >&2; exit 2 ;;
esac
finish
