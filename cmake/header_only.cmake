# Header-only libraries from the build machine's packages, for every flavour. A cross build must
# never see /usr/include itself (it holds the host's C library headers), so each library gets a
# folder of its own in the build tree that holds only a link to the library's headers.
#
# morvane_header_only(TARGET NAME FOLDER): makes the INTERFACE target TARGET whose include path
# reaches /usr/include/FOLDER as <FOLDER/...>; NAME is the Debian package, named in the error.
function(morvane_header_only target package folder)
  if(TARGET ${target})
    return()
  endif()
  set(source /usr/include/${folder})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${source} not found: install the Debian package ${package}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/header_only/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${root})
endfunction()
