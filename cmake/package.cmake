# The Debian packages: `make package` writes them into the build folder from what `make install`
# installs, one package per CMake install component:
#   vaultscan           (component cli)       the command line; needs no Qt, so a headless
#                                             field computer installs it alone
#   vaultscan-gui       (component gui)       the desktop application, with vaultscan
#   vaultscan-emulator  (component emulator)  the logger on a pseudo-terminal
# and for each a -dbgsym package with its program's debugging information. Their library
# dependencies come from dpkg-shlibdeps, looking at the programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaultscan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VAULTSCAN_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${VAULTSCAN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VAULTSCAN_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli emulator)
foreach(component IN LISTS VAULTSCAN_COMPONENTS)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${VAULTSCAN_PACKAGE_${component}})
endforeach()
# All of them are built from one source, named after the first.
set(CPACK_DEBIAN_EMULATOR_PACKAGE_SOURCE ${VAULTSCAN_PACKAGE_cli})
set(CPACK_DEBIAN_GUI_PACKAGE_SOURCE ${VAULTSCAN_PACKAGE_cli})
# Each description's first line is its package's summary.
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "download and decode the archives of TOVIK R41 data loggers
Vaultscan reads the archived deployments out of a TOVIK R41 data logger
through a serial port, such as a USB serial adapter, and saves each one byte
for byte as a data file (.dtf). It checks every block it reads and never
loses a download. It decodes those files into engineering units
(temperature, humidity, dew point, volts, amps) as CSV or JSON.

This package holds the command vaultscan for the terminal and for scripts,
with its man page and Tab completion for bash, zsh and fish. It needs no
graphical environment.")
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "desktop application for TOVIK R41 data loggers
Vaultscan reads the archived deployments out of a TOVIK R41 data logger
through a serial port and saves each one byte for byte as a data file (.dtf).

This package holds the desktop application vaultscan-gui: it gets and saves
a logger's archives, plots saved archives in engineering units and shows the
logger's current readings. Double-clicking a .dtf file opens it.")
set(CPACK_DEBIAN_EMULATOR_DESCRIPTION
    "TOVIK R41 data logger emulator on a pseudo-terminal
vaultscan-emulator serves the serial protocol of a TOVIK R41 data logger on
a pseudo-terminal, with eight archives of made-up data and faults to order,
for trying Vaultscan without a logger and for testing it.")
if(VAULTSCAN_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
  # Qt loads its display plugins at run time, where dpkg-shlibdeps cannot see them: without
  # them the desktop application cannot open a window.
  set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
      "${VAULTSCAN_PACKAGE_cli} (= ${PROJECT_VERSION}), qt6-qpa-plugins")
endif()

# Each program's debugging information goes into a package of its own, NAME-dbgsym (component
# COMPONENT_dbgsym), under the program's build ID where debuggers find it; the programs
# themselves are stripped. A plain `make install` leaves it out.
set(CPACK_STRIP_FILES ON)
foreach(component IN LISTS VAULTSCAN_COMPONENTS)
  set(program ${VAULTSCAN_PACKAGE_${component}})
  if(NOT TARGET ${program})
    continue()
  endif()
  set(debug ${component}_dbgsym)
  string(TOUPPER ${debug} upper)
  set(package ${program})
  list(APPEND CPACK_COMPONENTS_ALL ${debug})
  install(CODE "set(PROGRAM \"$<TARGET_FILE:${program}>\")
    set(OBJCOPY \"${CMAKE_OBJCOPY}\")
    set(READELF \"${CMAKE_READELF}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/split_debug.cmake\")"
    COMPONENT ${debug} EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}-dbgsym COMPONENT ${debug}
          EXCLUDE_FROM_ALL)
  # Stripped as Debian strips its own programs: without the compiler's version notes either.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package}-dbgsym)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SOURCE ${VAULTSCAN_PACKAGE_cli})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${package} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_${upper}_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "debugging information for ${package}
The debugging information of the program ${program}, for debuggers and
crash reports.")
endforeach()

# Stage the files through DESTDIR, under /usr: install steps that refresh the desktop's caches
# on a plain `make install` then see that they are being packaged and leave the caches to the
# package triggers of the installing system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Run by cpack itself: every time stamp in the packages is the time of the last commit.
configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack-project.cmake.in
               ${PROJECT_BINARY_DIR}/cpack-project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-project.cmake)
include(CPack)
