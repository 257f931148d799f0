# Native build: unit tests of the tools' portable parts (manifest, mail files, tree
# comparison); nlohmann-json comes from the system's include path.
add_executable(tools_unit_tests
  tests/tools/unit/replay_manifest_test.cpp
  tests/tools/unit/replay_mail_source_test.cpp
  tests/tools/unit/replay_tree_change_test.cpp
  tools/replay/classification.cpp
  tools/replay/manifest.cpp
  tools/replay/mail_source.cpp
  tools/replay/tree_change.cpp)
target_include_directories(tools_unit_tests PRIVATE tools/replay tests/support)
target_link_libraries(tools_unit_tests PRIVATE brindlow_core GTest::gtest_main)
add_test(NAME tools_unit_tests COMMAND tools_unit_tests)
set_tests_properties(tools_unit_tests PROPERTIES TIMEOUT 120)
