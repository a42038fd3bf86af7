# GoogleTest from Debian's sources, built with the project for either target.
# Windows test programs run under Wine through the cross-compiling emulator,
# a script configured into the build folder that owns the build's Wine prefix.
include(CTest)

# The Windows build on a Linux host runs its programs under Wine, in sessions that wine-sessiond
# owns: a host tool of this build (tests/harness), built here with or without the tests, since
# the demo and the picture of the window use it too.
if(CMAKE_CROSSCOMPILING AND WIN32 AND CMAKE_HOST_UNIX)
  set(SESSIOND_DIR "${CMAKE_BINARY_DIR}/sessiond")
  set(SESSIOND_EXE "${SESSIOND_DIR}/wine-sessiond")
endif()
if(NOT BUILD_TESTING)
  return()
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
  # The build's Wine prefixes and their sessions live here; the shared prefix is the one a test
  # without a worker of its own runs in.
  set(WINE_DIR "${CMAKE_BINARY_DIR}/wine")
  set(WINE_PREFIX_DIR "${WINE_DIR}/shared")
  set(SESSION_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/wine-session.sh")
  set(KEEPER_EXE "$<TARGET_FILE:desktop_keeper>")
  configure_file(${CMAKE_SOURCE_DIR}/scripts/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh.gen @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/wine-run.sh INPUT ${CMAKE_BINARY_DIR}/wine-run.sh.gen
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run.sh")
  # The Windows tests run in the build's Wine sessions, which a CTest fixture owns
  # (tests/harness): its set-up makes the prefix template before the first of them, its
  # clean-up ends the sessions after the last.
  set(WINE_TEST_PROPERTIES FIXTURES_REQUIRED wine_sessions)
endif()

# Gives every test that add_test has added so far in the calling directory the Wine sessions'
# fixture (GoogleTest's discovered tests get it through their PROPERTIES).
function(require_wine_sessions)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(WINE_TEST_PROPERTIES AND tests)
    set_tests_properties(${tests} PROPERTIES ${WINE_TEST_PROPERTIES})
  endif()
endfunction()

if(NOT TARGET GTest::gtest_main)
  set(GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest 1.12 and later define these aliases themselves.
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gtest ALIAS gtest)
  endif()
endif()
include(GoogleTest)

# add_unit_test(NAME SOURCES... LIBS...) : one GoogleTest program, each case a CTest test.
# NO_PRETTY_VALUES: a table case is named by its name generator, never by its printed parameter
# (the raw bytes of a struct, padding included, change from run to run).
function(add_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    set_target_properties(${name} PROPERTIES LINK_FLAGS "-mconsole")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120
                       TEST_PREFIX "${TEST_PLATFORM}." PROPERTIES TIMEOUT 300 ${WINE_TEST_PROPERTIES})
endfunction()

if(WIN32)
  set(TEST_PLATFORM win32)
elseif(ENABLE_THREAD_SANITIZER)
  set(TEST_PLATFORM tsan)
else()
  set(TEST_PLATFORM native)
endif()
