# The tools' common base, natively: its unit tests (tools/common/*_test.cpp, beside the
# sources) in one executable, and the fuzz targets of its parsers.
file(GLOB BRINDLOW_TOOLS_COMMON_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/common/*_test.cpp)
if(BRINDLOW_TOOLS_COMMON_TESTS)
  add_executable(common_unit_tests ${BRINDLOW_TOOLS_COMMON_TESTS})
  target_link_libraries(common_unit_tests PRIVATE brindlow_tools_common GTest::gtest_main)
  add_test(NAME common_unit_tests COMMAND common_unit_tests)
  set_tests_properties(common_unit_tests PROPERTIES TIMEOUT 120)
endif()

if(BRINDLOW_FUZZ)
  brindlow_fuzz_target(tools_options SOURCE tests/fuzz/tools_options_fuzz.cpp LINK brindlow_tools_common)
  brindlow_fuzz_target(tools_safe_text SOURCE tests/fuzz/tools_safe_text_fuzz.cpp LINK brindlow_tools_common)
endif()
