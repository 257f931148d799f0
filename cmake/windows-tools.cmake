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

# The tools' portable parts; the same files are unit-tested natively.
add_library(brindlow_replay_parts STATIC
  tools/replay/classification.cpp
  tools/replay/manifest.cpp
  tools/replay/mail_source.cpp
  tools/replay/tree_change.cpp)
target_include_directories(brindlow_replay_parts PUBLIC tools/replay)
target_include_directories(brindlow_replay_parts SYSTEM PRIVATE ${BRINDLOW_JSON_INCLUDE})

add_executable(brindlow-replay tools/replay/replay_main.cpp)
target_link_libraries(brindlow-replay PRIVATE brindlow_replay_parts korvane_standin
  ${BRINDLOW_STATIC_RUNTIME})


# The tools run as child processes of a test program, and over the real samples.
brindlow_wine_test(wine_tools tests/tools/tools_test.cpp TIMEOUT 240)
add_dependencies(wine_tools brindlow-replay brindlow-check)
set_property(TEST wine_tools APPEND PROPERTY ENVIRONMENT
  "BRINDLOW_REPLAY=$<TARGET_FILE:brindlow-replay>"
  "BRINDLOW_CHECK=$<TARGET_FILE:brindlow-check>")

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
