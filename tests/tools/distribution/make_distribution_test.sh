#!/usr/bin/env bash
# The distributor's command: run by path from another folder, the result in place only when
# every step succeeded, its last line, its help and its version information.
#   make_distribution_test.sh help|other-folder|failed-pack|foreign-out-dir|reuse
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
  # What it refuses before anything is built.
  for text in "product without that file needs both --name and --dir-install" \
              "expired or is not valid yet is refused" "checked with osslsigncode verify" \
              "asked for a time stamp before anything is built" "nothing is configured or linked again"; do
    tr '\n' ' ' <"$scratch/help" | tr -s ' ' | grep -qF -- "$text" || fail "--help does not say \"$text\""
  done
  for args in "--bogus" "$product" "$product out --version 1.2" "$product out --name" \
              "$product out --sign-password x" "$product out --version w1.2.3" \
              "$product out --exclude" "$product out --icon"; do
    status=0
    # shellcheck disable=SC2086  # the cases are word lists
    MAKE_DISTRIBUTION_BUILD_DIR=$DIST_BUILD "$REPO/tools/make-distribution.sh" $args \
      >/dev/null 2>"$scratch/err" || status=$?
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
  [ "$(ls dist | LC_ALL=C sort | tr '\n' ' ')" = "SHA256SUMS Setup.exe Игра.dat " ] || fail "dist holds: $(ls dist)"
  (cd dist && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
  check_version_info "$scratch/home/dist/Setup.exe" "Игра" "2.5.7"

  # Without --name the options file's name is the product's; the earlier archive goes.
  make_distribution product dist --dat-name other --version 3.0.0.12
  expect_status 0 "a second run into the same folder"
  [ "$(ls dist | LC_ALL=C sort | tr '\n' ' ')" = "SHA256SUMS Setup.exe other.dat " ] || fail "dist holds: $(ls dist)"
  check_version_info "$scratch/home/dist/Setup.exe" "Демо-программа" "3.0.0.12"
  [ -z "$(leftovers "$scratch/home/dist")" ] || fail "left beside dist: $(leftovers "$scratch/home/dist")"
  ;;

failed-pack)
  # A distribution that works, then sources the packer refuses: the old one stays whole, and
  # a new OUT_DIR's folders are gone again.
  out=$scratch/dist
  make_distribution "$product" "$out" --name "Игра"
  expect_status 0 "the first distribution"
  before=$(tree_sums "$out")
  for bad in CON "a:b" "bin/NUL.txt"; do
    rm -rf "$scratch/src" && mkdir -p "$scratch/src/bin" && echo data >"$scratch/src/readme.txt"
    echo refused >"$scratch/src/$bad"
    make_distribution "$scratch/src" "$out" --name "Игра" --dir-install "{pfile}{name}" --version 9.9.9
    expect_status 1 "packing a source with $bad"
    grep -q "^mkdat: .*$(basename "$bad")" "$scratch/err" || fail "$bad: the packer did not name it"
    [[ $(last_line) == "make-distribution: FAILED while packing $scratch/src: $out left as it was" ]] ||
      fail "$bad: last line: $(last_line)"
    [ "$(tree_sums "$out")" = "$before" ] || fail "$bad: the old distribution changed"
    [ -z "$(leftovers "$out")" ] || fail "$bad: left beside it: $(leftovers "$out")"
    make_distribution "$scratch/src" "$scratch/new/deep/dist" --name "Игра" --dir-install "{pfile}{name}"
    expect_status 1 "packing a source with $bad into a new folder"
    [ ! -e "$scratch/new" ] || fail "$bad: left $(find "$scratch/new")"
  done
  ;;

foreign-out-dir)
  # OUT_DIR is replaced as a whole, so a folder with other files in it is refused, and so
  # is one inside the source folder.
  mkdir -p "$scratch/mine" && echo keep >"$scratch/mine/notes.txt"
  make_distribution "$product" "$scratch/mine" --name "Игра"
  expect_status 1 "OUT_DIR holding notes.txt"
  grep -qF "OUT_DIR $scratch/mine holds notes.txt, which is not part of a distribution" "$scratch/err" ||
    { fail "OUT_DIR holding notes.txt: not named"; cat "$scratch/err" >&2; }
  [[ $(last_line) == *FAILED* ]] || fail "last line: $(last_line)"
  [ "$(ls "$scratch/mine")" = notes.txt ] || fail "OUT_DIR changed: $(ls "$scratch/mine")"
  # Refused without a folder made in the product, however deep OUT_DIR or the build folder
  # would lie in it.
  mkdir -p "$scratch/src" && echo data >"$scratch/src/readme.txt"
  listing=$(find "$scratch/src" | sort)
  while IFS='|' read -r text args; do
    eval "set -- $args"
    status=0  # the case's own --build-dir after the tests' shared one
    "$REPO/tools/make-distribution.sh" "$scratch/src" --build-dir "$DIST_BUILD" --name "Игра" \
      --dir-install "{pfile}{name}" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
    expect_status 1 "$args"
    grep -qF -- "$text" "$scratch/err" || { fail "$args: no \"$text\" in:"; cat "$scratch/err" >&2; }
    [ "$(find "$scratch/src" | sort)" = "$listing" ] || fail "$args: the product now holds $(find "$scratch/src")"
  done <<CASES
lies inside SOURCE_DIR: the distribution would pack itself|"$scratch/src/dist"
lies inside SOURCE_DIR: the distribution would pack itself|"$scratch/src/new/deep/dist"
lies inside SOURCE_DIR: the distribution would pack itself|"$scratch/src/./x/../new/dist"
lies inside SOURCE_DIR: it would be packed|"$scratch/dist" --build-dir "$scratch/src/build"
CASES
  ;;

reuse)
  # A second run with nothing changed configures nothing and links nothing: the build
  # folders' caches, build files, programs and the pin stay as the first run left them, and
  # Setup.exe is the same. A changed setting is built again.
  build=$DIST_BUILD/reuse
  built() {
    find "$build" -newer "$scratch/marker" \( -name CMakeCache.txt -o -name build.ninja \
      -o -name Setup.exe -o -name mkdat -o -name archive.pin -o -name '*.res' -o -name '*.obj' \) |
      sort
  }
  run() {
    status=0
    "$REPO/tools/make-distribution.sh" "$product" "$scratch/dist" --build-dir "$build" --jobs 4 "$@" \
      >"$scratch/out" 2>"$scratch/err" || status=$?
  }
  run --version 1.2.3
  expect_status 0 "the first run"
  cp "$scratch/dist/Setup.exe" "$scratch/first.exe"
  touch "$scratch/marker"
  run --version 1.2.3
  expect_status 0 "the second run"
  [ -z "$(built)" ] || fail "the second run built again: $(built | tr '\n' ' ')"
  cmp -s "$scratch/first.exe" "$scratch/dist/Setup.exe" || fail "the second run's Setup.exe differs"
  run --version 1.2.4
  expect_status 0 "a run with another version"
  for file in dist-win32/CMakeCache.txt dist-win32/Setup/Setup.exe; do
    built | grep -qx "$build/$file" || fail "another version did not rebuild $file"
  done
  check_version_info "$scratch/dist/Setup.exe" "Демо-программа" "1.2.4"
  ;;

*) echo "unknown case $case" >&2; exit 2 ;;
esac
finish
