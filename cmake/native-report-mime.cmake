# The report's rules natively: their unit tests (tools/report/*_test.cpp, beside the
# sources) in one executable, and the fuzz target of the MIME reader.
include(${CMAKE_SOURCE_DIR}/cmake/report-rules.cmake)

file(GLOB BRINDLOW_REPORT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/report/*_test.cpp)
add_executable(report_unit_tests ${BRINDLOW_REPORT_TESTS})
target_link_libraries(report_unit_tests PRIVATE brindlow_report_rules GTest::gtest_main)
add_test(NAME report_unit_tests COMMAND report_unit_tests)
set_tests_properties(report_unit_tests PROPERTIES TIMEOUT 120)

if(BRINDLOW_FUZZ)
  brindlow_fuzz_target(report_mime SOURCE tests/fuzz/report_mime_fuzz.cpp MAX_LEN 8192
    LINK brindlow_report_rules brindlow_tools_common)
endif()
