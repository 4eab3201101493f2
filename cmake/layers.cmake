# The layers of src/ and who may include whom, in one table.
#
# Each layer is a folder of src/ and one static library, vs_<folder> (a / becomes _). Its
# sources include the headers of their own folder and of the layers named after LAYERS, and
# of no other; it links those and the outside libraries named after PACKAGES. Only layers
# that name a Qt package include Qt. A layer names only layers above it in this list (the
# configuration stops otherwise), so that every arrow points down and none comes back up.
#
# Rooms are the folders that build on the layers without being one: they may include what
# the layers they USE may, through and through. Each test folder's room is what its test
# executable links (vaultscan_tests and tests/gui record it).
#
# The layering test (tests/layering) checks every #include of src/, tests/, bench/ and fuzz/
# against this table, and that the table has no circle.
set(VAULTSCAN_LAYERS)
set(VAULTSCAN_ROOMS)

macro(vaultscan_define_layer folder)
  cmake_parse_arguments(VL "" "" "LAYERS;PACKAGES" ${ARGN})
  foreach(below IN LISTS VL_LAYERS)
    if(NOT below IN_LIST VAULTSCAN_LAYERS)
      message(FATAL_ERROR "cmake/layers.cmake: ${folder} names ${below}, which is not above it")
    endif()
  endforeach()
  list(APPEND VAULTSCAN_LAYERS ${folder})
  set(VAULTSCAN_LAYER_${folder}_LAYERS ${VL_LAYERS})
  set(VAULTSCAN_LAYER_${folder}_PACKAGES ${VL_PACKAGES})
endmacro()

macro(vaultscan_define_room folder)
  cmake_parse_arguments(VR "" "" "USES" ${ARGN})
  list(APPEND VAULTSCAN_ROOMS ${folder})
  set(VAULTSCAN_ROOM_${folder}_USES ${VR_USES})
endmacro()

vaultscan_define_layer(core)
vaultscan_define_layer(sensors LAYERS core)
vaultscan_define_layer(image LAYERS core sensors)
vaultscan_define_layer(link LAYERS core)
vaultscan_define_layer(protocol LAYERS core link image)
vaultscan_define_layer(archive LAYERS core image sensors
                       PACKAGES nlohmann_json::nlohmann_json utf8cpp::utf8cpp Threads::Threads
                                PkgConfig::XLSXWRITER)
vaultscan_define_layer(library LAYERS core image archive
                       PACKAGES SQLite::SQLite3 OpenSSL::Crypto)
vaultscan_define_layer(limits LAYERS core archive PACKAGES nlohmann_json::nlohmann_json)
vaultscan_define_layer(report LAYERS core image archive limits library
                       PACKAGES PkgConfig::PANGOCAIRO Threads::Threads)
vaultscan_define_layer(workflow LAYERS core link protocol image archive library)
vaultscan_define_layer(emulator LAYERS core link image
                       PACKAGES CLI11::CLI11 nlohmann_json::nlohmann_json)
vaultscan_define_layer(cli LAYERS core image sensors archive workflow link
                       PACKAGES CLI11::CLI11 nlohmann_json::nlohmann_json Threads::Threads)
vaultscan_define_layer(gui/widgets LAYERS archive core PACKAGES Qt6::Widgets)
vaultscan_define_layer(gui/viewer LAYERS gui/widgets archive image core
                       PACKAGES Qt6::Widgets Qt6::Charts Qt6::Svg)
vaultscan_define_layer(gui/main_window LAYERS gui/viewer gui/widgets workflow library archive
                       image link core PACKAGES Qt6::Widgets)

# The desktop program and its icon renderer.
vaultscan_define_room(src/gui USES gui/main_window)
vaultscan_define_room(src/gui/tools USES gui/widgets)
vaultscan_define_room(bench USES gui/viewer workflow report)
# Every layer that a byte from a file or the line passes through, and the emulator, whose
# logger model makes the protocol seeds; the fuzz build compiles them all again.
vaultscan_define_room(fuzz USES workflow emulator)

# The layers that `layers` stand on, themselves included, in the table's order (bottom up).
function(vaultscan_layer_closure out)
  set(found)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending layer)
    if(NOT layer IN_LIST VAULTSCAN_LAYERS)
      message(FATAL_ERROR "'${layer}' is no layer of cmake/layers.cmake")
    endif()
    if(NOT layer IN_LIST found)
      list(APPEND found ${layer})
      list(APPEND pending ${VAULTSCAN_LAYER_${layer}_LAYERS})
    endif()
  endwhile()
  set(ordered)
  foreach(layer IN LISTS VAULTSCAN_LAYERS)
    if(layer IN_LIST found)
      list(APPEND ordered ${layer})
    endif()
  endforeach()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

function(vaultscan_layer_target out folder)
  string(REPLACE "/" "_" name ${folder})
  set(${out} vs_${name} PARENT_SCOPE)
endfunction()

# The library of the folder this is called from, src/<folder>, as the table describes it.
# Sources are picked up from the folder, so adding a file needs no edit here.
function(vaultscan_layer folder)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT here STREQUAL folder)
    message(FATAL_ERROR "src/${here} makes the library of '${folder}'")
  endif()
  if(NOT folder IN_LIST VAULTSCAN_LAYERS)
    message(FATAL_ERROR "src/${folder} has no line in cmake/layers.cmake")
  endif()
  vaultscan_layer_target(target ${folder})
  set(deps ${VAULTSCAN_LAYER_${folder}_PACKAGES})
  foreach(layer IN LISTS VAULTSCAN_LAYER_${folder}_LAYERS)
    vaultscan_layer_target(dep ${layer})
    list(APPEND deps ${dep})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${deps})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${deps})
  endif()
endfunction()

# Records that the sources of `folder` (under the project) may include what `targets` link.
function(vaultscan_include_room folder)
  set_property(GLOBAL APPEND PROPERTY VAULTSCAN_TARGET_ROOMS ${folder})
  set_property(GLOBAL PROPERTY VAULTSCAN_TARGET_ROOM_${folder} ${ARGN})
endfunction()

# Records that the sources of `folder` are not built here, so their includes are not checked.
function(vaultscan_unbuilt_room folder)
  set_property(GLOBAL APPEND PROPERTY VAULTSCAN_UNBUILT_ROOMS ${folder})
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
  # Parameterised cases are named by their instantiation; the parameter's bytes would only
  # clutter every line of the test report.
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300
                       ENVIRONMENT "${VAULTSCAN_TEST_DATA_HOME}")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vaultscan_include_room(${folder} ${T_DEPS} vs_test_support)
endfunction()

# The vs_* libraries that `targets` link, through and through, as layer folders ("support"
# for the test support); Qt when any of them links a Qt package.
function(vaultscan_linked_layers out)
  set(seen)
  set(pending ${ARGN})
  set(layers)
  set(qt OFF)
  while(pending)
    list(POP_FRONT pending target)
    if(target MATCHES "^Qt6::")
      set(qt ON)
    endif()
    if(NOT TARGET ${target} OR NOT target MATCHES "^vs_" OR target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    foreach(layer IN LISTS VAULTSCAN_LAYERS)
      vaultscan_layer_target(layer_target ${layer})
      if(layer_target STREQUAL target)
        list(APPEND layers ${layer})
      endif()
    endforeach()
    if(target STREQUAL "vs_test_support")
      list(APPEND layers support)
    endif()
    get_target_property(type ${target} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      if(link AND NOT link MATCHES "NOTFOUND$")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${layers} PARENT_SCOPE)
  set(${out}_QT ${qt} PARENT_SCOPE)
endfunction()

# Writes the table and every room's rule for the layering test, one line each:
#   layer <folder> <layer it may include>...
#   room <folder> <qt|no-qt> <layer or "support" it may include>...
#   unbuilt <folder>
function(vaultscan_write_include_rules file)
  set(text "")
  get_property(unbuilt GLOBAL PROPERTY VAULTSCAN_UNBUILT_ROOMS)
  foreach(room IN LISTS unbuilt)
    string(APPEND text "unbuilt ${room}\n")
  endforeach()
  foreach(layer IN LISTS VAULTSCAN_LAYERS)
    list(JOIN VAULTSCAN_LAYER_${layer}_LAYERS " " below)
    string(APPEND text "layer ${layer} ${below}\n")
    set(qt no-qt)
    if(VAULTSCAN_LAYER_${layer}_PACKAGES MATCHES "Qt6::")
      set(qt qt)
    endif()
    string(APPEND text "room src/${layer} ${qt} ${layer} ${below}\n")
  endforeach()
  foreach(room IN LISTS VAULTSCAN_ROOMS)
    vaultscan_layer_closure(may ${VAULTSCAN_ROOM_${room}_USES})
    set(qt no-qt)
    foreach(layer IN LISTS may)
      if(VAULTSCAN_LAYER_${layer}_PACKAGES MATCHES "Qt6::")
        set(qt qt)
      endif()
    endforeach()
    list(JOIN may " " may)
    string(APPEND text "room ${room} ${qt} ${may}\n")
  endforeach()
  get_property(target_rooms GLOBAL PROPERTY VAULTSCAN_TARGET_ROOMS)
  foreach(room IN LISTS target_rooms)
    get_property(targets GLOBAL PROPERTY VAULTSCAN_TARGET_ROOM_${room})
    vaultscan_linked_layers(may ${targets})
    set(qt no-qt)
    if(may_QT)
      set(qt qt)
    endif()
    list(JOIN may " " may)
    string(APPEND text "room ${room} ${qt} ${may}\n")
  endforeach()
  file(WRITE ${file} ${text})
endfunction()
