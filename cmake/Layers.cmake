# Each layer sees only what it may use. Sources include headers by their path from the
# repository root ("rtl/Streams.h"), but no target has the repository root on its include path:
# each target gets an include root of its own in the build folder, holding symbolic links to just
# its own folders (or single headers). Linked targets pass their roots on (PUBLIC), so a target
# sees exactly its own headers and those of the layers it links; a header across a boundary is
# "not found" at compile time.
#
#   layer_include_root(TARGET [FOLDERS dir...] [HEADERS file...])
#
# FOLDERS and HEADERS are paths from the repository root. A test or tool that uses a header of
# another target without linking it (a header-only helper, a table of texts) names that header.
set(LAYER_ROOTS_DIR ${CMAKE_BINARY_DIR}/include-roots)

function(layer_include_root target)
  cmake_parse_arguments(L "" "" "FOLDERS;HEADERS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS OR NOT (L_FOLDERS OR L_HEADERS))
    message(FATAL_ERROR "layer_include_root(${target} FOLDERS dir... HEADERS file...): "
                        "bad arguments '${L_UNPARSED_ARGUMENTS}'")
  endif()
  set(root ${LAYER_ROOTS_DIR}/${target})
  # Made afresh on every configure: a folder dropped from the list must disappear from the root.
  # (REMOVE_RECURSE removes the links themselves, never what they point to.)
  file(REMOVE_RECURSE ${root})
  set(entries ${L_FOLDERS} ${L_HEADERS})
  foreach(entry IN LISTS entries)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${entry})
      message(FATAL_ERROR "layer_include_root(${target}): ${entry} does not exist")
    endif()
    # A link inside a linked folder would be made in the source tree.
    foreach(other IN LISTS entries)
      string(FIND "${other}" "${entry}/" at)
      if(at EQUAL 0)
        message(FATAL_ERROR "layer_include_root(${target}): ${other} lies inside ${entry}")
      endif()
    endforeach()
  endforeach()
  foreach(folder IN LISTS L_FOLDERS)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "layer_include_root(${target}): ${folder} is not a folder")
    endif()
  endforeach()
  foreach(entry IN LISTS entries)
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
