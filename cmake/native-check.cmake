# Native build: brindlow-check's command logic and its advice on settings lines, over the
# in-memory file system, a string console and the core's fake OS table.
add_executable(check_unit_tests
  tests/tools/unit/check_report_test.cpp
  tests/tools/unit/check_settings_advice_test.cpp
  tools/check/check_report.cpp
  tools/check/settings_advice.cpp)
target_include_directories(check_unit_tests PRIVATE tools/check tests/support)
target_link_libraries(check_unit_tests PRIVATE brindlow_tools_common brindlow_core brindlow_fake_os
  GTest::gtest_main)
add_test(NAME check_unit_tests COMMAND check_unit_tests)
set_tests_properties(check_unit_tests PROPERTIES TIMEOUT 120)
