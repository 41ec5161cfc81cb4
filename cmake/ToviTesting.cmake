# tovi_add_unit_test(<name> SOURCES ... LIBS ...)
# A GoogleTest executable whose cases run under CTest with the label "unit", each with a deadline
# (a case that hangs fails with its name and output instead of holding the run).
#
# The GTK-free unit tests run in the sanitizer build; the build with GTK sets
# TOVI_PORTABLE_UNIT_TESTS=OFF so that it only adds the unit tests of the GTK backend
# (src/shell/gtk, the only code that needs GTK) instead of building everything twice.
option(TOVI_PORTABLE_UNIT_TESTS "Build the unit tests that need no GTK" ON)

function(tovi_add_unit_test name)
  if(NOT TOVI_BUILD_TESTS OR TOVI_FUZZ)
    return()
  endif()
  if(NOT TOVI_PORTABLE_UNIT_TESTS AND NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/src/shell/gtk(/|$)")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} NO_PRETTY_VALUES
    PROPERTIES LABELS unit TIMEOUT 180
    ENVIRONMENT "TOVI_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
