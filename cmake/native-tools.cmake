# Native build: brindlow-replay's portable parts and its command logic (options,
# manifest, mail files, tree walk and comparison, the run over an in-memory file system,
# a string console and a plug-in of the test's own); nlohmann-json comes from the
# system's include path.
add_library(brindlow_replay_rules STATIC
  tools/replay/classification.cpp
  tools/replay/manifest.cpp
  tools/replay/mail_source.cpp
  tools/replay/replay_options.cpp
  tools/replay/replay_run.cpp
  tools/replay/tree_change.cpp)
target_include_directories(brindlow_replay_rules PUBLIC tools/replay)
target_link_libraries(brindlow_replay_rules PUBLIC brindlow_tools_common)

file(GLOB BRINDLOW_REPLAY_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/unit/replay_*_test.cpp)
add_executable(tools_unit_tests ${BRINDLOW_REPLAY_UNIT_TESTS})
target_include_directories(tools_unit_tests PRIVATE tests/support)
target_link_libraries(tools_unit_tests PRIVATE brindlow_replay_rules GTest::gtest_main)
add_test(NAME tools_unit_tests COMMAND tools_unit_tests)
set_tests_properties(tools_unit_tests PROPERTIES TIMEOUT 120)

# The splitting of mail files and the manifest's reader under libFuzzer, with property
# checks (tests/fuzz/replay_*_fuzz.cpp).
if(BRINDLOW_FUZZ)
  brindlow_fuzz_target(replay_mail SOURCE tests/fuzz/replay_mail_fuzz.cpp MAX_LEN 16384
    LINK brindlow_replay_rules brindlow_tools_common)
  target_include_directories(fuzz_replay_mail PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/unit)
  brindlow_fuzz_target(replay_manifest SOURCE tests/fuzz/replay_manifest_fuzz.cpp MAX_LEN 16384
    LINK brindlow_replay_rules brindlow_tools_common)
endif()
