# Windows build: the user's tools brindlow-replay and brindlow-check, their tests under
# Wine, and the distribution zip (CPack) with the DLL, a commented default settings file,
# the tools and the texts for Windows users, and the test of that zip.

# nlohmann-json is header-only. Only its own folder joins the cross build's include path,
# through a folder in the build tree that holds nothing else: /usr/include itself holds
# Linux headers that must never shadow mingw's.
set(BRINDLOW_JSON_HEADERS /usr/include/nlohmann CACHE PATH
  "nlohmann-json's header folder (Debian's nlohmann-json3-dev)")
if(NOT EXISTS ${BRINDLOW_JSON_HEADERS}/json.hpp)
  message(FATAL_ERROR "nlohmann-json not found in ${BRINDLOW_JSON_HEADERS}: run scripts/bootstrap")
endif()
set(BRINDLOW_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${BRINDLOW_JSON_INCLUDE})
file(CREATE_LINK ${BRINDLOW_JSON_HEADERS} ${BRINDLOW_JSON_INCLUDE}/nlohmann SYMBOLIC)

# brindlow-replay's portable parts and command logic; the same files are unit-tested
# natively. The exe adds the Windows entry over the tools' Windows base and the stand-in.
add_library(brindlow_replay_parts STATIC
  tools/replay/classification.cpp
  tools/replay/manifest.cpp
  tools/replay/mail_source.cpp
  tools/replay/replay_options.cpp
  tools/replay/replay_run.cpp
  tools/replay/tree_change.cpp)
target_include_directories(brindlow_replay_parts PUBLIC tools/replay)
target_include_directories(brindlow_replay_parts SYSTEM PRIVATE ${BRINDLOW_JSON_INCLUDE})
target_link_libraries(brindlow_replay_parts PUBLIC brindlow_tools_common)

add_executable(brindlow-replay tools/replay/replay_main.cpp)
target_link_libraries(brindlow-replay PRIVATE brindlow_replay_parts brindlow_tools_win
  korvane_standin ${BRINDLOW_STATIC_RUNTIME})
if(COMMAND brindlow_tool_exe)
  brindlow_tool_exe(brindlow-replay)
endif()

# The tools run as child processes of a test program, and over the real samples.
brindlow_wine_test(wine_tools tests/tools/tools_test.cpp TIMEOUT 240)
add_dependencies(wine_tools brindlow-replay brindlow-check)
set_property(TEST wine_tools APPEND PROPERTY ENVIRONMENT
  "BRINDLOW_REPLAY=$<TARGET_FILE:brindlow-replay>"
  "BRINDLOW_CHECK=$<TARGET_FILE:brindlow-check>")
# The link loop that test replays into, made from Linux before it runs.
set(BRINDLOW_TOOLS_LINKS ${CMAKE_BINARY_DIR}/tools-links)
add_test(NAME wine_tools_links COMMAND sh ${CMAKE_SOURCE_DIR}/tests/tools/make_links.sh
  ${BRINDLOW_TOOLS_LINKS})
set_tests_properties(wine_tools_links PROPERTIES FIXTURES_SETUP tools_links TIMEOUT 30)
set_property(TEST wine_tools APPEND PROPERTY FIXTURES_REQUIRED tools_links)
set_property(TEST wine_tools APPEND PROPERTY ENVIRONMENT "BRINDLOW_TOOLS_LINKS=${BRINDLOW_TOOLS_LINKS}")

# Ctrl-C under Wine: brindlow-replay on a pseudo-terminal, SIGINT from Linux (Wine makes
# it the console's CTRL_C_EVENT), then the exit code, the summary and the log's lines.
find_program(BRINDLOW_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME wine_replay_ctrl_c COMMAND ${BRINDLOW_PYTHON3}
  ${CMAKE_SOURCE_DIR}/tests/tools/replay_ctrl_c_test.py ${CMAKE_SOURCE_DIR}/cmake/wine-run
  $<TARGET_FILE:brindlow-replay> $<TARGET_FILE:brindlow> ${CMAKE_BINARY_DIR}/replay-ctrl-c)
set_tests_properties(wine_replay_ctrl_c PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
  ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX}")

add_test(NAME tools_samples COMMAND sh ${CMAKE_SOURCE_DIR}/tests/tools/samples_test.sh
  ${CMAKE_SOURCE_DIR} $<TARGET_FILE:brindlow-replay> $<TARGET_FILE:brindlow-check>
  $<TARGET_FILE:brindlow> ${CMAKE_BINARY_DIR}/tools-samples)
set_tests_properties(tools_samples PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 240
  ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX}")

# make dist: cpack -G ZIP in this build, after the DLL and the tools are built.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/host/version.h BRINDLOW_VERSION_LINE
  REGEX "#define BRINDLOW_VERSION_TEXT ")
string(REGEX MATCH "\"([^\"]+)\"" BRINDLOW_VERSION_QUOTED "${BRINDLOW_VERSION_LINE}")
set(BRINDLOW_VERSION ${CMAKE_MATCH_1})

install(FILES $<TARGET_FILE:brindlow> DESTINATION .)
install(TARGETS brindlow-replay brindlow-check RUNTIME DESTINATION .)
# The texts are CR LF files for Notepad (README.md stays beside the source).
install(FILES tools/dist/default_config.dat tools/dist/README.txt tools/dist/CHANGES.txt
  tools/dist/THIRD-PARTY-NOTICES.txt LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME brindlow)
set(CPACK_PACKAGE_VENDOR "Brindlow developers")
set(CPACK_PACKAGE_VERSION ${BRINDLOW_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brindlow: activity log and quarantine copies for Korvane")
set(BRINDLOW_PACKAGE_FILE_NAME brindlow-${BRINDLOW_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME ${BRINDLOW_PACKAGE_FILE_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The zip that `make dist` would make, packed into a folder of the test's own. (CPack's
# own CPACK_PACKAGE_FILE_NAME names the source package once include(CPack) has run.)
add_test(NAME dist_zip COMMAND ${CMAKE_COMMAND}
  -DCPACK=${CMAKE_CPACK_COMMAND} -DCPACK_CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
  -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DPACKAGE=${BRINDLOW_PACKAGE_FILE_NAME}
  -DWORK=${CMAKE_BINARY_DIR}/dist-zip-test -P ${CMAKE_SOURCE_DIR}/tests/dist/zip_test.cmake)
set_tests_properties(dist_zip PROPERTIES TIMEOUT 120)
