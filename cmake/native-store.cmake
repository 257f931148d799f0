# The store tool's portable rules (log line columns, stamps and weeks, encoded words,
# CSV, mbox quoting, options), built and unit-tested natively.
file(GLOB BRINDLOW_STORE_RULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/store/store_*.cpp)
add_library(brindlow_store_rules STATIC ${BRINDLOW_STORE_RULES})
target_include_directories(brindlow_store_rules PUBLIC ${CMAKE_SOURCE_DIR}/tools/store)
target_link_libraries(brindlow_store_rules PUBLIC brindlow_core)
target_compile_options(brindlow_store_rules PRIVATE -fno-exceptions)

file(GLOB BRINDLOW_STORE_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/store/tests/*_test.cpp)
add_executable(store_unit_tests ${BRINDLOW_STORE_UNIT_SOURCES})
target_link_libraries(store_unit_tests PRIVATE brindlow_store_rules brindlow_fake_os GTest::gtest_main)
add_test(NAME store_unit_tests COMMAND store_unit_tests)
set_tests_properties(store_unit_tests PROPERTIES TIMEOUT 300)
