# Native build: the core's unit tests, with the in-memory OS table.
add_library(brindlow_fake_os STATIC tests/support/fake_os.cpp)
target_include_directories(brindlow_fake_os PUBLIC src tests/support)

set(BRINDLOW_UNIT_GLOB "tests/unit/*.cpp" CACHE STRING "Unit test sources (narrowed only while developing)")
file(GLOB BRINDLOW_UNIT_SOURCES CONFIGURE_DEPENDS ${BRINDLOW_UNIT_GLOB})
add_executable(unit_tests ${BRINDLOW_UNIT_SOURCES})
target_link_libraries(unit_tests PRIVATE brindlow_core brindlow_fake_os GTest::gtest_main)
add_test(NAME unit_tests COMMAND unit_tests)
set_tests_properties(unit_tests PROPERTIES TIMEOUT 300)

# The fuzzing part first: it defines brindlow_fuzz_target(), which the other parts call
# inside if(BRINDLOW_FUZZ) for their own parsers.
include(${CMAKE_SOURCE_DIR}/cmake/native-fuzz.cmake)
file(GLOB BRINDLOW_NATIVE_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/native-*.cmake)
list(REMOVE_ITEM BRINDLOW_NATIVE_PARTS ${CMAKE_SOURCE_DIR}/cmake/native-fuzz.cmake)
foreach(part IN LISTS BRINDLOW_NATIVE_PARTS)
  include(${part})
endforeach()
