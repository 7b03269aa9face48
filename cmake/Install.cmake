# What `cmake --install` puts in place: the programs in the binary folder, the
# static core library with its headers below include/vessamire (so a host
# includes "Sessions/SessionRegistry.h" exactly as the code here does), and the
# CMake package that lets a host write find_package(VessamireCore) and link
# Vessamire::VessamireCore.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VESSAMIRE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vessamire)
set(VESSAMIRE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VessamireCore)

# The name an installed package gives, usable in this build too.
add_library(Vessamire::VessamireCore ALIAS VessamireCore)

# The include folder the installed target hands to its users.
target_include_directories(VessamireCore INTERFACE
  $<INSTALL_INTERFACE:${VESSAMIRE_INSTALL_INCLUDEDIR}>)

# A sanitized library cannot be linked without the sanitizer runtimes: an
# install made from such a build says so itself, so its users link them too.
if(VESSAMIRE_SANITIZE)
  target_link_options(VessamireCore INTERFACE -fsanitize=address,undefined)
endif()

# Programs: each one this checkout builds is installed. Deferred to the end of
# the top folder, so programs defined after this file is read are included.
function(vessamire_install_programs)
  foreach(program IN ITEMS lumbra-hook lumbra-mcp lumbra-herdr lumbra-watch)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  if(TARGET LumbraNowPlaying)
    install(TARGETS LumbraNowPlaying
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vessamire_install_programs)

# The core library and its headers, in the folder layout the sources use.
install(TARGETS VessamireCore EXPORT VessamireCoreTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Sources/VessamireCore/
  DESTINATION ${VESSAMIRE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

# The package: targets, the configuration that finds the dependencies first,
# and the version file. Before 1.0 a minor release may change the interface.
install(EXPORT VessamireCoreTargets
  NAMESPACE Vessamire::
  DESTINATION ${VESSAMIRE_INSTALL_CMAKEDIR})
configure_package_config_file(
  ${CMAKE_SOURCE_DIR}/cmake/VessamireCoreConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VessamireCoreConfig.cmake
  INSTALL_DESTINATION ${VESSAMIRE_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${CMAKE_BINARY_DIR}/VessamireCoreConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/VessamireCoreConfig.cmake
  ${CMAKE_BINARY_DIR}/VessamireCoreConfigVersion.cmake
  DESTINATION ${VESSAMIRE_INSTALL_CMAKEDIR})

# lumbra-watch as a systemd user service, running the program installed
# here (the unit in contrib/ runs ~/.local/bin/lumbra-watch), in a folder
# systemd searches for user units below /usr/local and ~/.local/share; and
# the status bar script that sums up its JSON lines.
install(CODE "set(LUMBRA_WATCH_UNIT \"${CMAKE_SOURCE_DIR}/contrib/systemd/lumbra-watch.service\")
set(LUMBRA_WATCH_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(LUMBRA_WATCH_UNITDIR \"${CMAKE_INSTALL_DATADIR}/systemd/user\")")
install(CODE [[
  file(READ "${LUMBRA_WATCH_UNIT}" unit)
  string(REPLACE "%h/.local/bin/lumbra-watch" "${CMAKE_INSTALL_PREFIX}/${LUMBRA_WATCH_BINDIR}/lumbra-watch"
    unit "${unit}")
  set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${LUMBRA_WATCH_UNITDIR}/lumbra-watch.service")
  message(STATUS "Installing: ${installed}")
  file(WRITE "${installed}" "${unit}")
]])
install(PROGRAMS ${CMAKE_SOURCE_DIR}/contrib/statusbar/lumbra-watch-status DESTINATION ${CMAKE_INSTALL_BINDIR})
