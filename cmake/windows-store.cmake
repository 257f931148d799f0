# brindlow-store.exe: verify, search, export and prune over a configuration's record
# tree, built from the same portable commands that are unit-tested natively, over the
# tools' Windows base; and its Wine test, which records real trees through the real DLL
# and runs the tool over them (the mbox it exports is then read back by Python's
# mailbox module). The report command writes the page of tools/report/page/
# (report_page.h, made at build time).
include(${CMAKE_SOURCE_DIR}/tools/report/page/page.cmake)
brindlow_report_page_header()
file(GLOB BRINDLOW_STORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/store/store_*.cpp)
list(FILTER BRINDLOW_STORE_SOURCES EXCLUDE REGEX "store_main\\.cpp$")
add_library(brindlow_store_rules STATIC ${BRINDLOW_STORE_SOURCES})
target_include_directories(brindlow_store_rules PUBLIC ${CMAKE_SOURCE_DIR}/tools/store)
target_link_libraries(brindlow_store_rules PUBLIC brindlow_core brindlow_tools_common brindlow_report_rules
  PRIVATE brindlow_report_page)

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

# The report end to end: the hostile samples and the demo replayed through the real DLL,
# damaged on purpose, reported by brindlow-store under Wine and opened in Debian's
# chromium by puppeteer-core (installed from tests/report's lockfile into this build
# tree first). tests/report/e2e/ is not among the page tests' *.test.mjs.
find_program(BRINDLOW_HOST_NODE node)
if(NOT BRINDLOW_HOST_NODE)
  set(BRINDLOW_HOST_NODE node)  # the setup test says what is missing
endif()
set(BRINDLOW_REPORT_E2E_BUILD ${CMAKE_BINARY_DIR}/report)
add_test(NAME report_e2e_setup COMMAND sh ${CMAKE_SOURCE_DIR}/tests/report/setup ${BRINDLOW_REPORT_E2E_BUILD})
set_tests_properties(report_e2e_setup PROPERTIES FIXTURES_SETUP report_e2e_node TIMEOUT 300)
add_test(NAME wine_report_e2e
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/report/e2e/run_e2e.sh ${CMAKE_SOURCE_DIR}
    $<TARGET_FILE:brindlow-replay> $<TARGET_FILE:brindlow-store> $<TARGET_FILE:brindlow>
    ${CMAKE_BINARY_DIR}/report-e2e ${BRINDLOW_HOST_NODE})
set_tests_properties(wine_report_e2e PROPERTIES FIXTURES_REQUIRED "wine;report_e2e_node" TIMEOUT 300
  ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX};BRINDLOW_REPORT_NODE_MODULES=${BRINDLOW_REPORT_E2E_BUILD}/node_modules;BRINDLOW_REPORT_ARTIFACTS=${BRINDLOW_REPORT_E2E_BUILD}/artifacts")
