# Installs the parts this build has as the CMake package Morvane: the exported targets (the
# interface contract always; the library, its platform layer, the simulator and the programs in
# a 32-bit build; the client of the agent in a 64-bit one), a config file that picks the
# consumer's flavour among those installed in the prefix, a version file, a pkg-config file, the
# headers with the generated version header, the license, README, changelog and documents, and on
# request the API reference. A 32-bit and a 64-bit build install into one prefix side by side.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(MORVANE_INSTALL_API_REFERENCE "Build the API reference with Doxygen and install it" OFF)
# One folder for every flavour, whatever its library folder: the config file there sees all the
# flavours of the prefix.
set(MORVANE_CMAKE_DIR lib/cmake/Morvane)

set(_morvane_installed morvane_interfaces)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/interfaces/include/morvane
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(MORVANE_BUILD_LIBRARY)
  list(APPEND _morvane_installed morvane_platform morvane)
endif()
if(MORVANE_BUILD_LIBRARY OR (MORVANE_BUILD_REMOTE AND NOT MORVANE_32BIT))
  # The public headers and the generated version header.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/morvane ${PROJECT_BINARY_DIR}/include/morvane
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
# A part that installs a library target into the package adds it to MORVANE_PACKAGE_TARGETS, a
# program to MORVANE_PACKAGE_PROGRAMS (global properties), from its own CMakeLists.txt.
get_property(_morvane_part_targets GLOBAL PROPERTY MORVANE_PACKAGE_TARGETS)
get_property(_morvane_programs GLOBAL PROPERTY MORVANE_PACKAGE_PROGRAMS)
install(TARGETS ${_morvane_installed} ${_morvane_part_targets} EXPORT MorvaneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(_morvane_programs)
  install(TARGETS ${_morvane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The flavour the package is for, in the words a consumer's configure reports: the archives and
# their C++ interface link only into a program of the same system, pointer size and toolchain.
# A package of the interface contract alone fits any consumer. Each flavour has its own targets
# file and a small file that names the flavour; the config file, the same for all, picks one.
set(MORVANE_PACKAGE_FLAVOUR any)
if(MORVANE_BUILD_LIBRARY OR (TARGET morvane_remote AND NOT MORVANE_32BIT))
  math(EXPR _morvane_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(MORVANE_PACKAGE_FLAVOUR "${_morvane_bits}-bit ${CMAKE_SYSTEM_NAME}")
  if(MINGW)
    string(APPEND MORVANE_PACKAGE_FLAVOUR " (MinGW-w64)")
  endif()
endif()
# Its name in file names: letters and digits, the rest one underscore (the config file does
# the same), so no flavour's files match another's.
string(REGEX REPLACE "[^A-Za-z0-9]+" "_" MORVANE_PACKAGE_FLAVOUR_ID "${MORVANE_PACKAGE_FLAVOUR}")
string(REGEX REPLACE "_$" "" MORVANE_PACKAGE_FLAVOUR_ID "${MORVANE_PACKAGE_FLAVOUR_ID}")
install(EXPORT MorvaneTargets NAMESPACE Morvane:: DESTINATION ${MORVANE_CMAKE_DIR}
        FILE MorvaneTargets_${MORVANE_PACKAGE_FLAVOUR_ID}.cmake)
# The simulated plant's clock, the tags' scanner and the agent client's connection use threads.
set(MORVANE_PACKAGE_NEEDS_THREADS OFF)
if(TARGET morvane_sim OR TARGET morvane_tags OR (TARGET morvane_remote AND NOT MORVANE_32BIT))
  set(MORVANE_PACKAGE_NEEDS_THREADS ON)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/MorvaneFlavour.cmake.in
               ${PROJECT_BINARY_DIR}/MorvaneFlavour_${MORVANE_PACKAGE_FLAVOUR_ID}.cmake @ONLY)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/MorvaneConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake
                              INSTALL_DESTINATION ${MORVANE_CMAKE_DIR})
# Before 1.0.0 a minor version may change the API: a request for 0.2 accepts 0.2.x only. The
# pointer size is checked by the config file, with a message of its own.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake
              ${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
              ${PROJECT_BINARY_DIR}/MorvaneFlavour_${MORVANE_PACKAGE_FLAVOUR_ID}.cmake
        DESTINATION ${MORVANE_CMAKE_DIR})

# pkg-config: the archives in link order, then what they need of the system; the prefix is
# found from the file's own place, so the installed tree can move. morvane for the library,
# morvane-sim for the simulator (with the library, which its users drive it with),
# morvane-remote for the client of the agent, and A MinGW program links statically: its C++ runtime
# DLLs are not on a target system's path (nor on Wine's), and the C++ API needs this
# toolchain's runtime anyway.
file(RELATIVE_PATH MORVANE_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" MORVANE_PC_PREFIX "${MORVANE_PC_PREFIX}")
function(morvane_pkg_config name description libs requires)
  set(MORVANE_PC_DESCRIPTION "${description}")
  set(MORVANE_PC_LIBS "${libs}")
  if(WIN32)
    string(APPEND MORVANE_PC_LIBS " -static")
  endif()
  set(MORVANE_PC_REQUIRES "${requires}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/morvane.pc.in ${PROJECT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# morvane-tags and morvane-remote-tags for the tags library over each; the scanner's thread needs
# -pthread on Linux.
set(_morvane_pc_threads "")
if(NOT WIN32)
  set(_morvane_pc_threads " -pthread")
endif()
if(MORVANE_BUILD_LIBRARY)
  set(libs "-lmorvane -lmorvane_platform")
  if(WIN32)
    string(APPEND libs " -lole32")
  endif()
  morvane_pkg_config(morvane "C++20 class library over the PLC communication COM server"
                     "${libs}" "")
  if(TARGET morvane_sim)
    set(libs "-lmorvane_sim -lmorvane_sim_model -lmorvane_server_kit")
    if(NOT WIN32)
      string(APPEND libs " -pthread")
    endif()
    morvane_pkg_config(morvane-sim "Morvane's simulated plant, registered in the process"
                       "${libs}" "morvane = ${PROJECT_VERSION}")
  endif()
  morvane_pkg_config(morvane-tags "Morvane's typed tags and scanner, in the process"
                     "-lmorvane_tags${_morvane_pc_threads}" "morvane = ${PROJECT_VERSION}")
elseif(TARGET morvane_remote AND NOT MORVANE_32BIT)
  set(libs "-lmorvane_remote -lmorvane_agent_transport -lmorvane_agent_protocol")
  if(WIN32)
    string(APPEND libs " -lws2_32 -lmswsock -ladvapi32")
  else()
    string(APPEND libs " -pthread")
  endif()
  morvane_pkg_config(morvane-remote
                     "Morvane's API in a process of any pointer size, through morvane-agent"
                     "${libs}" "")
  morvane_pkg_config(morvane-remote-tags "Morvane's typed tags and scanner, through morvane-agent"
                     "-lmorvane_remote_tags${_morvane_pc_threads}" "morvane-remote = ${PROJECT_VERSION}")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "api-main.md" EXCLUDE)
if(MORVANE_INSTALL_API_REFERENCE AND MORVANE_BUILD_LIBRARY)
  find_program(MORVANE_DOXYGEN doxygen REQUIRED)
  set(_morvane_api ${PROJECT_BINARY_DIR}/api-reference)
  add_custom_target(morvane_api_reference ALL
    COMMAND ${CMAKE_COMMAND} -E env MORVANE_VERSION=${PROJECT_VERSION}
            MORVANE_GENERATED=${PROJECT_BINARY_DIR}/include MORVANE_API_OUT=${_morvane_api}
            ${MORVANE_DOXYGEN} docs/Doxyfile
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "The API reference, with Doxygen")
  install(DIRECTORY ${_morvane_api}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/api)
endif()
