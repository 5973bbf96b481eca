# Which parts of Morvane this build can have. The library, the platform layer, the server kit and
# the servers live inside the 32-bit process of the PLC communication server and build only for
# 32-bit targets; the interface contract builds for any pointer size (a 64-bit client shares it).
# A 64-bit build that asks for a 32-bit part, by an option or by linking one of its targets,
# stops with one error that says why.

set(MORVANE_32BIT OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(MORVANE_32BIT ON)
endif()

function(_morvane_refuse_in_64bit what)
  message(FATAL_ERROR
    "Morvane: ${what}, which builds only for 32-bit targets: the library and the parts around "
    "it run inside the 32-bit process of the PLC communication server (pointer size of this "
    "build: ${CMAKE_SIZEOF_VOID_P} bytes). "
    "Build it with a 32-bit toolchain, for example Morvane's presets linux-i686 or windows-i686; "
    "a 64-bit build can use Morvane::interfaces, and Morvane::remote for the library's API "
    "through morvane-agent (docs/agent.md).")
endfunction()

# morvane_require_32bit(OPTION PART): stops a 64-bit configure in which OPTION is ON.
function(morvane_require_32bit option part)
  if(${option} AND NOT MORVANE_32BIT)
    _morvane_refuse_in_64bit("${option} asks for ${part}")
  endif()
endfunction()

function(_morvane_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _morvane_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Run at the end of the top-level project's configure: any target there that links one of the
# 32-bit parts gets the error (which comes before the generator's "target not found").
function(_morvane_refuse_32bit_links)
  set(refused morvane Morvane::morvane morvane_platform Morvane::platform morvane_server_kit
              Morvane::server_kit morvane_sim Morvane::sim morvane_sim_model)
  _morvane_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST refused)
        _morvane_refuse_in_64bit("target ${target} links ${link}")
      endif()
    endforeach()
  endforeach()
endfunction()

if(NOT MORVANE_32BIT)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _morvane_refuse_32bit_links)
endif()
