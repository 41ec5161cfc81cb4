# tovi_add_unit_test(<name> SOURCES ... LIBS ...)
# A GoogleTest executable whose cases run under CTest with the label "unit".
function(tovi_add_unit_test name)
  if(NOT TOVI_BUILD_TESTS OR TOVI_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} NO_PRETTY_VALUES
    PROPERTIES LABELS unit
    ENVIRONMENT "TOVI_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
