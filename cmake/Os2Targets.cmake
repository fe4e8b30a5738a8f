# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
#   os2_add_program(<name> SOURCES ... [RESOURCES <type> <id> <file> ...] [LIBS ...])
#   os2_add_module(<name> SOURCES ... [OUTPUT_NAME <file name>] [RESOURCES ...] [LIBS ...])
#   os2_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [DEPENDS <targets>])
#
# Programs and modules land in build/bin. A module is a MODULE library named
# <name>.so (the layer maps "name.dll" to it). Resources are embedded from files
# into the table that DosGetResource reads.

include(${CMAKE_CURRENT_LIST_DIR}/Os2Resources.cmake)

function(os2_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;RESOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE os2 chdl ${ARG_LIBS})
  # The program's own resource table must be visible to the layer.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  # The desktop modules it may load are built with it.
  add_dependencies(${name} os2_desktops)
  if(ARG_RESOURCES)
    os2_embed_resources(${name} ${ARG_RESOURCES})
  endif()
endfunction()

function(os2_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;RESOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE os2 chdl ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(ARG_RESOURCES)
    os2_embed_resources(${name} ${ARG_RESOURCES})
  endif()
endfunction()

function(os2_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests ENABLE_EXPORTS ON)
  target_compile_definitions(${name} PRIVATE
    CHORDLET_BIN_DIR="${CHORDLET_BIN_DIR}"
    CHORDLET_TEST_MODULE_DIR="${CHORDLET_TEST_MODULE_DIR}"
    CHORDLET_TEST_LIBPATH="${CHORDLET_BIN_DIR}:${CHORDLET_TEST_MODULE_DIR}"
    CHORDLET_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} os2_desktops)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
  # A DISPLAY of the session running the tests would put the layer on the x11
  # desktop; only tests labelled x11 (which start their own server) get one.
  if(NOT "x11" IN_LIST ARG_LABELS)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
endfunction()
