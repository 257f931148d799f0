# The Windows test programs; each is one CTest test run under Wine.
brindlow_wine_test(wine_module tests/wine/module_test.cpp)

# The export and import tables, read from the built file itself.
add_test(NAME dll_tables COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/check_dll_tables
  $<TARGET_FILE:brindlow> i686-w64-mingw32-objdump)
set_tests_properties(dll_tables PROPERTIES TIMEOUT 60)
brindlow_wine_test(wine_dialog tests/wine/dialog_test.cpp LINK version)
brindlow_wine_test(wine_settings tests/wine/settings_test.cpp LINK brindlow_winos)
brindlow_wine_test(wine_recording tests/wine/recording_test.cpp)
