# Windows build: brindlow-check, a thin Windows entry over its portable command logic
# (tools/check/), and its test under Wine, which runs the exe as a child process over
# real files and folders with the real DLL.
add_executable(brindlow-check tools/check/check_main.cpp tools/check/check_report.cpp
  tools/check/settings_advice.cpp)
target_include_directories(brindlow-check PRIVATE tools/check)
target_link_libraries(brindlow-check PRIVATE brindlow_tools_win brindlow_tools_common brindlow_core)

# brindlow_tool_exe() (version record, manifest, static runtime, stripped, large-address-
# aware) comes with cmake/windows-common.cmake, which windows.cmake reads after this file:
# it is called once every part has been read.
cmake_language(DEFER CALL brindlow_tool_exe brindlow-check)

brindlow_wine_test(wine_check tests/tools/check_test.cpp LINK brindlow_tools_win TIMEOUT 180)
add_dependencies(wine_check brindlow-check)
set_property(TEST wine_check APPEND PROPERTY ENVIRONMENT "BRINDLOW_CHECK=$<TARGET_FILE:brindlow-check>")
