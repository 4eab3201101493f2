# The Debian package: `make package` (the CMake target "package") writes
# vaultscan_VERSION_ARCH.deb into the build folder from what `make install` installs.
# Its dependencies come from dpkg-shlibdeps, looking at the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaultscan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VAULTSCAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VAULTSCAN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download and decode the archives of TOVIK R41 data loggers")
set(CPACK_PACKAGE_DESCRIPTION
    "Vaultscan reads the archived deployments out of a TOVIK R41 data logger
through a serial port, such as a USB serial adapter, and saves each one byte
for byte as a data file (.dtf). It checks every block it reads and never
loses a download. It decodes those files into engineering units
(temperature, humidity, dew point, volts, amps) as CSV or JSON.

The package holds the command vaultscan for the terminal and for scripts,
the desktop application vaultscan-gui, and vaultscan-emulator, a logger on
a pseudo-terminal for trying Vaultscan without a logger.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its display plugins at run time, where dpkg-shlibdeps cannot see them: without
# them the desktop application cannot open a window.
if(VAULTSCAN_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()
set(CPACK_STRIP_FILES ON)
# Stage the files through DESTDIR, under /usr: install steps that refresh the desktop's caches
# on a plain `make install` then see that they are being packaged and leave the caches to the
# package triggers of the installing system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
