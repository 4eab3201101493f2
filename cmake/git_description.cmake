# Writes OUTPUT, a header with the product version and the `git describe` of SOURCE_DIR.
# Run on every build (cmake -P) so that a new commit shows in --version without reconfiguring;
# the header is only rewritten when its text changes, so an unchanged tree rebuilds nothing.
# Only release tags (v1.0, v1.1, ...) are used for the description; other tags in the
# repository are not versions.
set(description "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --match "v[0-9]*"
    OUTPUT_VARIABLE description
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(description "")
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT [[
#pragma once
#define VAULTSCAN_VERSION "@VERSION@"
#define VAULTSCAN_GIT_DESCRIPTION "@description@"
]] @ONLY)
