# The store tool's portable part (tools/store/store_*.cpp but its Windows entry): the
# log-line columns, stamps and weeks, encoded words, CSV, mbox quoting, the options and
# the commands themselves over the file-system and console interfaces; unit-tested
# natively over the in-memory file system and a string console. The report command
# writes the page that tools/report/page/ holds (report_page.h, made at build time) and
# previews copies with the report's MIME reader.
include(${CMAKE_SOURCE_DIR}/tools/report/page/page.cmake)
brindlow_report_page_header()
file(GLOB BRINDLOW_STORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/store/store_*.cpp)
list(FILTER BRINDLOW_STORE_SOURCES EXCLUDE REGEX "store_main\\.cpp$")
add_library(brindlow_store_rules STATIC ${BRINDLOW_STORE_SOURCES})
target_include_directories(brindlow_store_rules PUBLIC ${CMAKE_SOURCE_DIR}/tools/store)
target_link_libraries(brindlow_store_rules PUBLIC brindlow_core brindlow_tools_common brindlow_report_rules
  PRIVATE brindlow_report_page)

file(GLOB BRINDLOW_STORE_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/store/tests/*_test.cpp)
add_executable(store_unit_tests ${BRINDLOW_STORE_UNIT_SOURCES})
target_link_libraries(store_unit_tests PRIVATE brindlow_store_rules brindlow_report_page brindlow_fake_os
  GTest::gtest_main)
# The report's tests read its JSON back with nlohmann-json, from the system's include
# path (Debian's nlohmann-json3-dev).
add_test(NAME store_unit_tests COMMAND store_unit_tests)
set_tests_properties(store_unit_tests PROPERTIES TIMEOUT 300)

# The store's parsers under libFuzzer: the log-line columns and the encoded words.
if(BRINDLOW_FUZZ)
  brindlow_fuzz_target(store_log_line SOURCE tests/fuzz/store_log_line_fuzz.cpp MAX_LEN 16384
    LINK brindlow_store_rules brindlow_tools_common)
  brindlow_fuzz_target(store_encoded_words SOURCE tests/fuzz/store_encoded_words_fuzz.cpp MAX_LEN 4096
    LINK brindlow_store_rules brindlow_tools_common)
endif()
