# Release builds of Morvane as the top-level project are optimised across translation units, so
# that the small steps of an operation (the released check, the byte cursor, the text kinds)
# cost no calls. A build type other than Release, a project that takes Morvane in with
# add_subdirectory, or CMAKE_INTERPROCEDURAL_OPTIMIZATION set by hand keeps its own choice.
# Not with MinGW: its linker takes an LTO archive's copies of the standard library's inline
# functions and type information for second definitions beside those of code built without
# LTO, so an installed archive would not link into an ordinary application.
if(MORVANE_TOP_LEVEL AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND NOT DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION
   AND NOT (MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"))
  include(CheckIPOSupported)
  check_ipo_supported(RESULT MORVANE_LINK_TIME_OPTIMISATION OUTPUT _morvane_ipo_output
                      LANGUAGES CXX)
  if(MORVANE_LINK_TIME_OPTIMISATION)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(STATUS "Morvane: no link-time optimisation with this toolchain")
  endif()
endif()

# morvane_keep_plain_objects(TARGET): an archive built with link-time optimisation also holds
# ordinary object code, so that an application that links without it can use the archive.
function(morvane_keep_plain_objects target)
  if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -ffat-lto-objects)
  endif()
endfunction()
