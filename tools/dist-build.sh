# The release build of the packer, shared by tools/make-distribution.sh and bin/mkdat (sourced).
# dist_build_mkdat NATIVE_BUILD JOBS: configures NATIVE_BUILD as a release build of the tools
# without tests, once (its settings never change; the build configures anew when a CMake file
# changed), and builds mkdat in it; the tools' output goes to stdout and stderr.
dist_build_mkdat() {
  if [ ! -f "$1/build.ninja" ]; then
    cmake -S "$repo" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_TESTING=OFF -DENABLE_SANITIZERS=OFF -DENABLE_FUZZERS=OFF || return
  fi
  cmake --build "$1" --target mkdat -j "$2"
}

# dist_lock BUILD_ROOT: holds BUILD_ROOT's lock on descriptor 9 until the process ends, so
# that one run at a time configures the build folders in it. Returns 1 when BUILD_ROOT cannot
# be made or written.
dist_lock() {
  mkdir -p -- "$1" 2>/dev/null && [ -w "$1" ] || return 1
  { exec 9>>"$1/.make-distribution.lock"; } 2>/dev/null || return 1
  flock 9
}
