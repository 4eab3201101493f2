# One static library per folder of src/. Sources are picked up from the folder, so
# adding a file needs no edit here; a folder's dependencies are named once below.
function(vaultscan_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(sources)
    add_library(vs_${name} STATIC ${sources})
    target_include_directories(vs_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vs_${name} PUBLIC ${L_DEPS})
  else()
    add_library(vs_${name} INTERFACE)
    target_include_directories(vs_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vs_${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# A GoogleTest executable per folder of tests/, from every *_test.cpp in it.
function(vaultscan_tests name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${T_DEPS} vs_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    VAULTSCAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VAULTSCAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Parameterised cases are named by their instantiation; the parameter's bytes would only
  # clutter every line of the test report.
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300
                       ENVIRONMENT "${VAULTSCAN_TEST_DATA_HOME}")
endfunction()
