# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the debugging information of PROGRAM (a built program) on its own, where debuggers
# look for it: lib/debug/.build-id/XX/REST.debug under the install prefix, named after the
# program's build ID. Run at install time with PROGRAM, OBJCOPY and READELF set.
execute_process(COMMAND "${READELF}" -n "${PROGRAM}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${PROGRAM} has no build ID")
endif()
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}")
set(debug "${folder}/${CMAKE_MATCH_2}.debug")
message(STATUS "Installing: ${debug}")
file(MAKE_DIRECTORY "${folder}")
execute_process(
  COMMAND "${OBJCOPY}" --only-keep-debug --compress-debug-sections "${PROGRAM}" "${debug}"
  COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
