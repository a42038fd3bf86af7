# Warnings on and treated as errors in our own targets.
add_compile_options(-Wall -Wextra -Wpedantic -Werror)
if(WIN32)
  # Hardened C library calls where MinGW-w64 supports them.
  add_compile_definitions(_FORTIFY_SOURCE=2 WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

option(ENABLE_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ENABLE_FUZZERS "Build the libFuzzer targets (clang only)" OFF)
# ThreadSanitizer cannot be combined with AddressSanitizer: a build of its own (preset tsan).
option(ENABLE_THREAD_SANITIZER "Build with ThreadSanitizer (only the tests whose code runs threads)" OFF)
if(ENABLE_THREAD_SANITIZER AND NOT WIN32)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ENABLE_SANITIZERS AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
