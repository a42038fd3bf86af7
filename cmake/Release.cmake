# The Windows release build: small and reproducible. The debug build keeps its symbols.
if(NOT WIN32)
  return()
endif()

set(_release_code $<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>)
# No build folder in the released program: the same commit built in two folders gives the
# same bytes. The debug build keeps the real paths, for the debugger.
add_compile_options($<${_release_code}:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>
                    $<${_release_code}:-ffile-prefix-map=${CMAKE_BINARY_DIR}=.>)
# No link time in the PE header, for the same reason.
add_link_options(-Wl,--no-insert-timestamp)

# Size: optimised for it, each function and object in its own section so that the linker
# drops what nothing calls, and no symbols or debug information (the static run-time brings
# several hundred KiB of it).
add_compile_options($<${_release_code}:-Os> $<${_release_code}:-ffunction-sections>
                    $<${_release_code}:-fdata-sections>)
add_link_options($<$<CONFIG:Release>:-s> $<$<CONFIG:Release>:-Wl,--gc-sections>)
