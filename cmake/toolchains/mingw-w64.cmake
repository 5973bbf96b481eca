# What the Windows toolchains share: the MinGW-w64 cross compilers (posix thread model) of
# MORVANE_MINGW_TRIPLE, their search roots and static executables; the programs run under Wine.
# Everything here can be overridden with -D on the command line (or a preset's cache variables):
# the values below are defaults, and the search roots are appended to, never replaced.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MORVANE_MINGW_TRIPLE}-gcc-posix CACHE FILEPATH "C compiler")
set(CMAKE_CXX_COMPILER ${MORVANE_MINGW_TRIPLE}-g++-posix CACHE FILEPATH "C++ compiler")
set(CMAKE_RC_COMPILER ${MORVANE_MINGW_TRIPLE}-windres CACHE FILEPATH "Resource compiler")

# Libraries, headers and packages come from the MinGW-w64 tree, never from the host's own
# directories (whose glibc headers and Linux archives do not fit this target). A prefix that the
# caller names with CMAKE_PREFIX_PATH (for example an installed Morvane) is a search root too, so
# find_package finds packages there in the same mode.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MORVANE_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" _morvane_env_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${_morvane_env_prefixes})
endif()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
foreach(_morvane_kind_mode IN ITEMS PROGRAM:NEVER LIBRARY:ONLY INCLUDE:ONLY PACKAGE:ONLY)
  string(REPLACE ":" ";" _morvane_kind_mode "${_morvane_kind_mode}")
  list(GET _morvane_kind_mode 0 _morvane_kind)
  list(GET _morvane_kind_mode 1 _morvane_mode)
  if(NOT DEFINED CMAKE_FIND_ROOT_PATH_MODE_${_morvane_kind})
    set(CMAKE_FIND_ROOT_PATH_MODE_${_morvane_kind} ${_morvane_mode})
  endif()
endforeach()

# Static executables, so Wine needs no MinGW runtime DLLs next to them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The tests run under Wine; the libraries themselves build without it.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MORVANE_WINE wine)
  if(MORVANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANE_WINE})
  endif()
endif()
