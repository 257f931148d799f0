# Windows build: brindlow.dll, the host stand-in library, and the test programs that
# CTest runs under Wine with a private prefix.
set(BRINDLOW_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
# Every binary says it needs Windows XP (5.1), the oldest Windows its imports exist on.
add_link_options(-Wl,--major-os-version,5,--minor-os-version,1
  -Wl,--major-subsystem-version,5,--minor-subsystem-version,1)

# The OS table's Windows side on its own, so test programs can drive the core through
# the real C runtime and Win32 calls without the module's exports.
add_library(brindlow_winos STATIC src/host/win_os.cpp)
target_link_libraries(brindlow_winos PUBLIC brindlow_core user32 kernel32)
target_compile_options(brindlow_winos PRIVATE -fno-exceptions)

add_library(brindlow_edge STATIC src/host/module.cpp src/host/dialog.cpp)
target_link_libraries(brindlow_edge PUBLIC brindlow_winos)
target_compile_options(brindlow_edge PRIVATE -fno-exceptions)

add_library(brindlow SHARED src/host/brindlow.def src/host/brindlow.rc)
set_target_properties(brindlow PROPERTIES PREFIX "" OUTPUT_NAME brindlow)
target_link_libraries(brindlow PRIVATE -Wl,--whole-archive brindlow_edge -Wl,--no-whole-archive
  brindlow_winos brindlow_core ${BRINDLOW_STATIC_RUNTIME} user32 kernel32)
# Stripped: the static runtime brings its debug information along otherwise.
target_link_options(brindlow PRIVATE -Wl,--enable-stdcall-fixup -s)

# The host stand-in: plays Korvane for tests and tools.
file(GLOB BRINDLOW_STANDIN_SOURCES CONFIGURE_DEPENDS tools/standin/*.cpp)
add_library(korvane_standin STATIC ${BRINDLOW_STANDIN_SOURCES})
target_include_directories(korvane_standin PUBLIC tools/standin tools src)
target_link_libraries(korvane_standin PUBLIC user32 kernel32)

# GoogleTest's Notification uses std::mutex, which the win32 thread model lacks; our
# own port header, ahead of GoogleTest's empty one, gives it one on a Win32 event.
target_include_directories(gtest BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/tests/support/gtest-win32)

# One private Wine prefix for the whole run, made once before the tests run in parallel.
set(BRINDLOW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-prefix)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300
  ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX}")

# brindlow_wine_test(name sources... [LINK libs...]): one Windows test program, one
# CTest test, run under Wine with the DLL's path in BRINDLOW_DLL.
function(brindlow_wine_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LINK" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE korvane_standin ${T_LINK} GTest::gtest_main ${BRINDLOW_STATIC_RUNTIME})
  add_dependencies(${name} brindlow)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX};BRINDLOW_DLL=$<TARGET_FILE:brindlow>")
endfunction()

include(tests/wine/tests.cmake)
# Each further part of the Windows build (tools, benchmarks) brings its own file.
file(GLOB BRINDLOW_WINDOWS_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/windows-*.cmake)
foreach(part IN LISTS BRINDLOW_WINDOWS_PARTS)
  include(${part})
endforeach()
