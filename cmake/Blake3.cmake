# BLAKE3, the payload digests' hash: the reference C implementation that Debian ships with its
# Rust crate (librust-blake3-dev, under /usr/share/cargo/registry/blake3-<version>/c/). Built as
# a static library with the portable code and the SSE2, SSE4.1 and AVX2 paths (C intrinsics, so
# they build for i686 as well as natively); the library picks the best one the processor has at
# run time. AVX-512 is left out (BLAKE3_NO_AVX512): one path fewer to build and check on both
# targets; AVX2 is the widest path the figures are measured with.
set(BLAKE3_SOURCE_DIR "" CACHE PATH "BLAKE3's c/ folder (empty: the one Debian's librust-blake3-dev installs)")
if(NOT BLAKE3_SOURCE_DIR)
  file(GLOB _blake3_dirs LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
  list(SORT _blake3_dirs COMPARE NATURAL ORDER DESCENDING)
  list(GET _blake3_dirs 0 _blake3_dir)
  if(NOT _blake3_dir OR NOT EXISTS ${_blake3_dir}/blake3.h)
    message(FATAL_ERROR "BLAKE3's C sources were not found: install librust-blake3-dev "
                        "(scripts/setup-machine.sh does) or set BLAKE3_SOURCE_DIR")
  endif()
  set(BLAKE3_SOURCE_DIR ${_blake3_dir} CACHE PATH "BLAKE3's c/ folder" FORCE)
endif()

set(_b3 ${BLAKE3_SOURCE_DIR})
add_library(blake3 STATIC ${_b3}/blake3.c ${_b3}/blake3_dispatch.c ${_b3}/blake3_portable.c
                          ${_b3}/blake3_sse2.c ${_b3}/blake3_sse41.c ${_b3}/blake3_avx2.c)
set_source_files_properties(${_b3}/blake3_sse2.c PROPERTIES COMPILE_OPTIONS "-msse2")
set_source_files_properties(${_b3}/blake3_sse41.c PROPERTIES COMPILE_OPTIONS "-msse4.1")
set_source_files_properties(${_b3}/blake3_avx2.c PROPERTIES COMPILE_OPTIONS "-mavx2")
target_compile_definitions(blake3 PRIVATE BLAKE3_NO_AVX512)
# Not our code: built as it is, without our warnings as errors, and always optimised (the
# sanitizer build is a debug build, and an unoptimised hash would distort every figure).
target_compile_options(blake3 PRIVATE -w -O3)
target_include_directories(blake3 SYSTEM PUBLIC ${_b3})
