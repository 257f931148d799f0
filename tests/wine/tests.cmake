# The Windows test programs; each is one CTest test run under Wine.
brindlow_wine_test(wine_module tests/wine/module_test.cpp)

# The export and import tables, read from the built file itself.
add_test(NAME dll_tables COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/check_dll_tables
  $<TARGET_FILE:brindlow> i686-w64-mingw32-objdump)
set_tests_properties(dll_tables PROPERTIES TIMEOUT 60)

# What each shipped binary brings into its process: imports against its allow-list in
# tests/wine/imports/, no TLS callbacks beyond the C runtime's, nothing newer than XP.
find_program(BRINDLOW_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
function(brindlow_binary_check target)
  add_test(NAME binary_${target} COMMAND ${BRINDLOW_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/wine/check_binary
    $<TARGET_FILE:${target}> ${CMAKE_SOURCE_DIR}/tests/wine/imports/$<TARGET_FILE_NAME:${target}>.txt
    ${CMAKE_C_COMPILER})
  set_tests_properties(binary_${target} PROPERTIES TIMEOUT 120)
endfunction()
# The tools are defined further on; generator expressions resolve them at generate time.
foreach(target brindlow brindlow-replay brindlow-check brindlow-store)
  brindlow_binary_check(${target})
endforeach()
brindlow_wine_test(wine_dialog tests/wine/dialog_test.cpp LINK version)
brindlow_wine_test(wine_settings tests/wine/settings_test.cpp LINK brindlow_winos)
brindlow_wine_test(wine_recording tests/wine/recording_test.cpp)
