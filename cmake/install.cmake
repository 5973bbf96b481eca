# Installs the parts this build has as the CMake package Morvane: the interface contract always,
# the library and its platform layer in a 32-bit build.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(_morvane_installed morvane_interfaces)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/interfaces/include/morvane
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(MORVANE_BUILD_LIBRARY)
  list(APPEND _morvane_installed morvane_platform morvane)
  # The public headers and the generated version header.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/morvane ${PROJECT_BINARY_DIR}/include/morvane
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(TARGETS ${_morvane_installed} EXPORT MorvaneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT MorvaneTargets NAMESPACE Morvane:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Morvane)
file(WRITE ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/MorvaneTargets.cmake)\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake
              ${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Morvane)
