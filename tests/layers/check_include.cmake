# Compiles a one-line source that includes HEADER with a target's own compiler and include path
# and checks the outcome: EXPECT "found" wants it to compile, EXPECT "missing" wants the compiler
# to report exactly that header as not found (any other failure is a fault of the probe).
#   cmake -DCOMPILER=... -DFLAGS_FILE=... -DHEADER=dir/File.h -DEXPECT=found|missing
#         -DSOURCE_DIR=... -DWORK_DIR=... -P check_include.cmake
foreach(var COMPILER FLAGS_FILE HEADER EXPECT SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_include.cmake: ${var} is not set")
  endif()
endforeach()
# A header that is not in the tree at all would be "not found" for any target.
if(NOT EXISTS ${SOURCE_DIR}/${HEADER})
  message(FATAL_ERROR "${HEADER} is not in the source tree: the probe proves nothing")
endif()

string(MAKE_C_IDENTIFIER "${HEADER}" probe_name)
file(MAKE_DIRECTORY ${WORK_DIR})
set(probe ${WORK_DIR}/${probe_name}.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} @${FLAGS_FILE} -std=c++17 -fsyntax-only ${probe}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)

# GCC: "dir/File.h: No such file or directory"; clang: "'dir/File.h' file not found".
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" header_pattern "${HEADER}")
if(EXPECT STREQUAL "found")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" should compile, but the compiler said:\n${out}")
  endif()
elseif(EXPECT STREQUAL "missing")
  if(rc EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" compiled: the boundary is open")
  endif()
  if(NOT out MATCHES "${header_pattern}(: No such file or directory|' file not found)")
    message(FATAL_ERROR "#include \"${HEADER}\" failed, but not as a header not found:\n${out}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is \"${EXPECT}\", not found or missing")
endif()
message(STATUS "#include \"${HEADER}\": ${EXPECT}, as it should be")
