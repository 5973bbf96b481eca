# Installs the parts this build has as the CMake package Morvane: the exported targets (the
# interface contract always; the library and its platform layer in a 32-bit build; the simulator
# and the programs once they are built), a config file that checks the consumer's flavour, a
# version file, a pkg-config file, the headers with the generated version header, the license,
# README, changelog and documents, and on request the API reference.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(MORVANE_INSTALL_API_REFERENCE "Build the API reference with Doxygen and install it" OFF)
set(MORVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvane)

set(_morvane_installed morvane_interfaces)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/interfaces/include/morvane
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(MORVANE_BUILD_LIBRARY)
  list(APPEND _morvane_installed morvane_platform morvane)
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
install(EXPORT MorvaneTargets NAMESPACE Morvane:: DESTINATION ${MORVANE_CMAKE_DIR})

# The flavour the package is for, in the words a consumer's configure reports: the archives and
# their C++ interface link only into a program of the same system, pointer size and toolchain.
# A package of the interface contract alone fits any consumer.
set(MORVANE_PACKAGE_CHECKS_FLAVOUR ${MORVANE_BUILD_LIBRARY})
math(EXPR MORVANE_PACKAGE_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
set(MORVANE_PACKAGE_MINGW "${MINGW}")
set(MORVANE_PACKAGE_FLAVOUR "${MORVANE_PACKAGE_BITS}-bit ${CMAKE_SYSTEM_NAME}")
if(MINGW)
  string(APPEND MORVANE_PACKAGE_FLAVOUR " (MinGW-w64)")
endif()
set(MORVANE_PACKAGE_HAS_SIM OFF)
if(TARGET morvane_sim)
  set(MORVANE_PACKAGE_HAS_SIM ON)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/MorvaneConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake
                              INSTALL_DESTINATION ${MORVANE_CMAKE_DIR})
# Before 1.0.0 a minor version may change the API: a request for 0.2 accepts 0.2.x only. The
# pointer size is checked by the config file, with a message of its own.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake
              ${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
        DESTINATION ${MORVANE_CMAKE_DIR})

if(MORVANE_BUILD_LIBRARY)
  # pkg-config: the archives in link order, then the COM runtime on Windows; the prefix is found
  # from the file's own place, so the installed tree can move.
  set(MORVANE_PC_LIBS "-lmorvane -lmorvane_platform")
  if(WIN32)
    string(APPEND MORVANE_PC_LIBS " -lole32")
  endif()
  file(RELATIVE_PATH MORVANE_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" MORVANE_PC_PREFIX "${MORVANE_PC_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/morvane.pc.in ${PROJECT_BINARY_DIR}/morvane.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/morvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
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
