# The Windows side of the tools' common base (tools/common/win/): W calls, long paths,
# links, the console, arguments, error texts and the settings reader's OS table; its
# test under Wine; and brindlow_tool_exe(), which makes a tool's exe a proper Windows
# program.
file(GLOB BRINDLOW_TOOLS_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/common/win/*.cpp)
set(BRINDLOW_TOOLS_WIN_TESTS ${BRINDLOW_TOOLS_WIN_SOURCES})
list(FILTER BRINDLOW_TOOLS_WIN_SOURCES EXCLUDE REGEX "_test\\.cpp$")
list(FILTER BRINDLOW_TOOLS_WIN_TESTS INCLUDE REGEX "_test\\.cpp$")

add_library(brindlow_tools_win STATIC ${BRINDLOW_TOOLS_WIN_SOURCES})
target_link_libraries(brindlow_tools_win PUBLIC brindlow_tools_common brindlow_core version
  shell32 kernel32)
# Declared as for Windows XP, so that a call that came later does not compile here.
target_compile_definitions(brindlow_tools_win PRIVATE _WIN32_WINNT=0x0501 WINVER=0x0501)

# The plug-in's version, for the tools' version records and manifests.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/version.h)
file(STRINGS ${CMAKE_SOURCE_DIR}/src/host/version.h BRINDLOW_VERSION_NUMBERS_LINE
  REGEX "#define BRINDLOW_VERSION_NUMBERS ")
if(NOT BRINDLOW_VERSION_NUMBERS_LINE MATCHES "([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+)")
  message(FATAL_ERROR "no BRINDLOW_VERSION_NUMBERS in src/host/version.h")
endif()
set(BRINDLOW_FILE_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4})

set(BRINDLOW_TOOL_DESCRIPTION_brindlow-replay "Brindlow replay: stored mail handed to the plug-in as Korvane would")
set(BRINDLOW_TOOL_DESCRIPTION_brindlow-check "Brindlow check: what a settings file does, line by line")
set(BRINDLOW_TOOL_DESCRIPTION_brindlow-store "Brindlow store: verify, search, export and prune the records")

# brindlow_tool_exe(target [DESCRIPTION text]): a version record (the plug-in's version,
# the description known for the tool or the one given), an asInvoker manifest without
# activeCodePage, a stripped and large-address-aware image, and the static runtime.
function(brindlow_tool_exe target)
  cmake_parse_arguments(T "" "DESCRIPTION" "" ${ARGN})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(T_DESCRIPTION)
    set(BRINDLOW_TOOL_DESCRIPTION "${T_DESCRIPTION}")
  elseif(DEFINED BRINDLOW_TOOL_DESCRIPTION_${name})
    set(BRINDLOW_TOOL_DESCRIPTION "${BRINDLOW_TOOL_DESCRIPTION_${name}}")
  else()
    message(FATAL_ERROR "brindlow_tool_exe(${target}): no DESCRIPTION")
  endif()
  set(BRINDLOW_TOOL_NAME ${name})
  set(BRINDLOW_TOOL_FILE_VERSION ${BRINDLOW_FILE_VERSION})
  set(BRINDLOW_SOURCE_DIR ${CMAKE_SOURCE_DIR})
  set(dir ${CMAKE_BINARY_DIR}/tool-resources/${target})
  set(BRINDLOW_TOOL_MANIFEST ${dir}/${name}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/tools/common/win/tool.manifest.in ${BRINDLOW_TOOL_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/tools/common/win/tool.rc.in ${dir}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${name}.rc)
  set_property(SOURCE ${dir}/${name}.rc APPEND PROPERTY OBJECT_DEPENDS ${BRINDLOW_TOOL_MANIFEST}
    ${CMAKE_SOURCE_DIR}/src/host/version.h)
  target_link_options(${target} PRIVATE -s -Wl,--large-address-aware)
  target_link_libraries(${target} PRIVATE ${BRINDLOW_STATIC_RUNTIME})
endfunction()

# The Windows side under Wine, in a temporary folder with real awkward files. Links are
# made from Linux before the program runs (Wine's CreateSymbolicLinkW makes none); a
# child program shows what a process receives as its arguments and writes to a file,
# and makes a console of its own for the screen and Ctrl-C tests (Wine makes a working
# console only with a display: under xvfb-run, as `make test` runs it).
add_executable(wine_tools_common_child ${CMAKE_SOURCE_DIR}/tools/common/win/test/child_main.cpp)
target_link_libraries(wine_tools_common_child PRIVATE brindlow_tools_win)
brindlow_tool_exe(wine_tools_common_child DESCRIPTION "Brindlow tools' test child")

brindlow_wine_test(wine_tools_common ${BRINDLOW_TOOLS_WIN_TESTS} LINK brindlow_tools_win TIMEOUT 120)
add_dependencies(wine_tools_common wine_tools_common_child)
set(BRINDLOW_TOOLS_COMMON_LINKS ${CMAKE_BINARY_DIR}/tools-common-links)
add_test(NAME wine_tools_common_links COMMAND sh
  ${CMAKE_SOURCE_DIR}/tools/common/win/test/make_links.sh ${BRINDLOW_TOOLS_COMMON_LINKS})
set_tests_properties(wine_tools_common_links PROPERTIES FIXTURES_SETUP tools_common_links TIMEOUT 30)
set_property(TEST wine_tools_common APPEND PROPERTY FIXTURES_REQUIRED tools_common_links)
set_property(TEST wine_tools_common APPEND PROPERTY ENVIRONMENT
  "BRINDLOW_LINKS=${BRINDLOW_TOOLS_COMMON_LINKS}"
  "BRINDLOW_TEST_CHILD=$<TARGET_FILE:wine_tools_common_child>")
