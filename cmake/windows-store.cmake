# brindlow-store.exe: verify, search, export and prune over a configuration's record
# tree, built from the same portable commands that are unit-tested natively, over the
# tools' Windows base; and its Wine test, which records real trees through the real DLL
# and runs the tool over them (the mbox it exports is then read back by Python's
# mailbox module).
file(GLOB BRINDLOW_STORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/store/store_*.cpp)
list(FILTER BRINDLOW_STORE_SOURCES EXCLUDE REGEX "store_main\\.cpp$")
add_library(brindlow_store_rules STATIC ${BRINDLOW_STORE_SOURCES})
target_include_directories(brindlow_store_rules PUBLIC ${CMAKE_SOURCE_DIR}/tools/store)
target_link_libraries(brindlow_store_rules PUBLIC brindlow_core brindlow_tools_common)

add_executable(brindlow-store tools/store/store_main.cpp tools/store/win_charsets.cpp)
target_link_libraries(brindlow-store PRIVATE brindlow_store_rules brindlow_tools_win ${BRINDLOW_STATIC_RUNTIME})
if(COMMAND brindlow_tool_exe)
  brindlow_tool_exe(brindlow-store)
endif()

add_executable(store_wine_tests tools/store/tests/wine/store_wine_test.cpp)
target_link_libraries(store_wine_tests PRIVATE korvane_standin GTest::gtest_main ${BRINDLOW_STATIC_RUNTIME})
add_dependencies(store_wine_tests brindlow brindlow-store)
find_program(BRINDLOW_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME wine_store
  COMMAND ${CMAKE_SOURCE_DIR}/tools/store/tests/wine/run_store_wine_tests
    $<TARGET_FILE:store_wine_tests> ${CMAKE_BINARY_DIR}/store-wine-keep ${BRINDLOW_PYTHON3})
set_tests_properties(wine_store PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
  ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX};BRINDLOW_DLL=$<TARGET_FILE:brindlow>;BRINDLOW_STORE=$<TARGET_FILE:brindlow-store>")

# Ctrl-C for real: the tool on a pseudo-terminal, Ctrl-C typed into it mid-export.
add_test(NAME wine_store_ctrl_c
  COMMAND ${BRINDLOW_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/store/tests/wine/ctrl_c_test.py
    $<TARGET_FILE:brindlow-store> ${CMAKE_BINARY_DIR}/store-ctrl-c)
set_tests_properties(wine_store_ctrl_c PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
  ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX}")

# The store tool ships in the zip beside the other two.
install(TARGETS brindlow-store RUNTIME DESTINATION .)
