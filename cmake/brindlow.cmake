# The build's helper functions and shared settings, read once by the top-level
# CMakeLists.txt before any component. Defines no target of its own.

# ---- the version in every form that needs it -------------------------------------
# "0.0.9" is the text the plug-in gives its host and the tools print; the version
# records hold it with a leading 0 as four numbers: 0.0.0.9, "0, 0, 0, 9".
set(BRINDLOW_VERSION ${PROJECT_VERSION})
set(BRINDLOW_VERSION_NUMBERS "0, ${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}")
set(BRINDLOW_FILE_VERSION "0.${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(BRINDLOW_PACKAGE_FILE_NAME brindlow-${BRINDLOW_VERSION}-win32)

# Headers made by the build (the version, the build id, the report page) land here.
set(BRINDLOW_GENERATED ${CMAKE_BINARY_DIR}/generated)

find_program(BRINDLOW_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(BRINDLOW_NODE node)
if(NOT BRINDLOW_NODE)
  set(BRINDLOW_NODE node)  # the page tests' setup says what is missing
endif()

if(WIN32)
  set(BRINDLOW_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
  # Every binary says it needs Windows XP (5.1), the oldest Windows its imports exist on.
  add_link_options(-Wl,--major-os-version,5,--minor-os-version,1
    -Wl,--major-subsystem-version,5,--minor-subsystem-version,1)
  # One private Wine prefix for the whole run (the wine_prefix test makes it).
  set(BRINDLOW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(BRINDLOW_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run)
endif()

# brindlow_wine_test(name sources... [LINK libs...] [TIMEOUT seconds]): one Windows test
# program and its CTest test, run under Wine in the shared prefix with the DLL's path in
# BRINDLOW_DLL. It links the host stand-in and the Windows test support.
function(brindlow_wine_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LINK" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE brindlow_standin brindlow_win_test_support ${T_LINK} GTest::gtest_main
    ${BRINDLOW_STATIC_RUNTIME})
  add_dependencies(${name} brindlow)
  # Through scripts/wine-test: ctest sees the test's end, not that of what Wine started.
  add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/wine-test $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX};BRINDLOW_DLL=$<TARGET_FILE:brindlow>")
endfunction()

# brindlow_ctrl_c_test(name SCRIPT file [ARGS args...] [TIMEOUT seconds]): a tool's Ctrl-C
# test under Wine. The script runs with scripts/wine-run as its first argument and
# tests/support on PYTHONPATH, where ctrl_c.py, the one driver of these tests, types
# Ctrl-C into the tool on a pseudo-terminal with a Wine prefix of the run's own.
function(brindlow_ctrl_c_test name)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${BRINDLOW_PYTHON3} ${T_SCRIPT} ${BRINDLOW_WINE_RUN} ${T_ARGS})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/support")
endfunction()

# brindlow_tool_exe(target DESCRIPTION text): makes a tool's exe a proper Windows
# program: a version record (the plug-in's version and the description), an asInvoker
# manifest without activeCodePage, a stripped and large-address-aware image, and the
# static runtime.
function(brindlow_tool_exe target)
  cmake_parse_arguments(T "" "DESCRIPTION" "" ${ARGN})
  if(NOT T_DESCRIPTION)
    message(FATAL_ERROR "brindlow_tool_exe(${target}): no DESCRIPTION")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(BRINDLOW_TOOL_DESCRIPTION "${T_DESCRIPTION}")
  set(BRINDLOW_TOOL_NAME ${name})
  set(dir ${CMAKE_BINARY_DIR}/tool-resources/${target})
  set(BRINDLOW_TOOL_MANIFEST ${dir}/${name}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/tools/common/win/tool.manifest.in ${BRINDLOW_TOOL_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/tools/common/win/tool.rc.in ${dir}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${name}.rc)
  set_property(SOURCE ${dir}/${name}.rc APPEND PROPERTY OBJECT_DEPENDS ${BRINDLOW_TOOL_MANIFEST}
    ${BRINDLOW_GENERATED}/host/version.h)
  target_include_directories(${target} PRIVATE ${BRINDLOW_GENERATED})
  target_link_options(${target} PRIVATE -s -Wl,--large-address-aware)
  target_link_libraries(${target} PRIVATE ${BRINDLOW_STATIC_RUNTIME})
endfunction()

# brindlow_fuzz_target(name SOURCE file [MAX_LEN n] [SMOKE_RUNS n] [RUN_FLAGS flags...]
# [LINK libs...]): one libFuzzer
# target, its seeds in tests/fuzz/corpus/<name>/, an optional tests/fuzz/<name>.dict,
# and its smoke test (a fixed seed and number of runs from the committed seeds; crashing
# inputs go to the build directory, never into the repo). Only in a BRINDLOW_FUZZ build,
# where every library is built with the coverage hooks and sanitizers already. RUN_FLAGS
# go to the long runs of `make fuzz` only (-len_control=0: long inputs from the start).
# tests/fuzz/run reads the list of targets that brindlow_write_fuzz_list() writes.
set(BRINDLOW_FUZZ_SMOKE_RUNS 20000 CACHE STRING "Runs of each fuzz target in the smoke test")
function(brindlow_fuzz_target target)
  cmake_parse_arguments(F "" "SOURCE;MAX_LEN;SMOKE_RUNS" "LINK;RUN_FLAGS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  if(NOT F_SMOKE_RUNS)
    set(F_SMOKE_RUNS ${BRINDLOW_FUZZ_SMOKE_RUNS})
  endif()
  set(fuzz_dir ${CMAKE_SOURCE_DIR}/tests/fuzz)
  add_executable(fuzz_${target} ${F_SOURCE})
  target_link_libraries(fuzz_${target} PRIVATE ${F_LINK} brindlow_core brindlow_fake_os)
  target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  add_dependencies(fuzz_targets fuzz_${target})

  set(dict_option)
  if(EXISTS ${fuzz_dir}/${target}.dict)
    set(dict_option -dict=${fuzz_dir}/${target}.dict)
  endif()
  # The seeds are named one by one, so the smoke writes no new inputs anywhere.
  file(GLOB seeds CONFIGURE_DEPENDS ${fuzz_dir}/corpus/${target}/*)
  string(REPLACE ";" "," seeds "${seeds}")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-artifacts)
  add_test(NAME fuzz_${target}
    COMMAND fuzz_${target} -runs=${F_SMOKE_RUNS} -seed=1 -max_len=${F_MAX_LEN}
      ${dict_option} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-artifacts/${target}-
      -print_final_stats=1 -seed_inputs=${seeds})
  set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 300 LABELS fuzz)
  string(REPLACE ";" " " run_flags "${F_RUN_FLAGS}")
  set_property(GLOBAL APPEND_STRING PROPERTY BRINDLOW_FUZZ_TARGET_LIST
    "${target} ${CMAKE_BINARY_DIR}/fuzz_${target} ${F_MAX_LEN} ${dict_option} ${run_flags}\n")
endfunction()

# One line per target for tests/fuzz/run (name, executable, -max_len, then the dictionary
# and run flags); called
# once, after the last brindlow_fuzz_target().
function(brindlow_write_fuzz_list)
  get_property(list GLOBAL PROPERTY BRINDLOW_FUZZ_TARGET_LIST)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${list}")
endfunction()
