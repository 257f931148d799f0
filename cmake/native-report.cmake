# The report page's browser tests: Debian's chromium, headless, driven by puppeteer-core
# from the committed lockfile, which report_page_setup installs with `npm ci` into
# report/node_modules of the build tree (a CTest fixture: the other tests need it). One
# CTest test per tests/report/*.test.mjs; screenshots and the pages they open go to
# report/artifacts. Not in the sanitized and fuzzing builds: the page has no C++ of its
# own to check there. The target report_bench prints the page's bench table.
if(BRINDLOW_SANITIZE OR BRINDLOW_FUZZ)
  return()
endif()

include(${CMAKE_SOURCE_DIR}/tools/report/page/page.cmake)
brindlow_report_page_header()
add_executable(report_page_embed_check tests/report/embed_check.cpp)
target_link_libraries(report_page_embed_check PRIVATE brindlow_report_page)

set(BRINDLOW_REPORT_PAGE_BUILD ${CMAKE_BINARY_DIR}/report)
find_program(BRINDLOW_NODE node)
if(NOT BRINDLOW_NODE)
  set(BRINDLOW_NODE node)  # report_page_setup says what is missing
endif()
set(BRINDLOW_REPORT_PAGE_ENV
  BRINDLOW_REPORT_NODE_MODULES=${BRINDLOW_REPORT_PAGE_BUILD}/node_modules
  BRINDLOW_REPORT_ARTIFACTS=${BRINDLOW_REPORT_PAGE_BUILD}/artifacts
  BRINDLOW_REPORT_EMBED_CHECK=$<TARGET_FILE:report_page_embed_check>)

add_test(NAME report_page_setup COMMAND sh ${CMAKE_SOURCE_DIR}/tests/report/setup ${BRINDLOW_REPORT_PAGE_BUILD})
set_tests_properties(report_page_setup PROPERTIES FIXTURES_SETUP report_node_modules TIMEOUT 300 LABELS report)

file(GLOB BRINDLOW_REPORT_PAGE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/report/*.test.mjs)
foreach(file IN LISTS BRINDLOW_REPORT_PAGE_TESTS)
  get_filename_component(name ${file} NAME)
  string(REPLACE ".test.mjs" "" name ${name})
  add_test(NAME report_page_${name} COMMAND ${BRINDLOW_NODE} --test ${file})
  set_tests_properties(report_page_${name} PROPERTIES
    FIXTURES_REQUIRED report_node_modules TIMEOUT 120 LABELS report ENVIRONMENT "${BRINDLOW_REPORT_PAGE_ENV}")
endforeach()

add_custom_target(report_bench
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/report/setup ${BRINDLOW_REPORT_PAGE_BUILD}
  COMMAND ${CMAKE_COMMAND} -E env ${BRINDLOW_REPORT_PAGE_ENV} ${BRINDLOW_NODE} ${CMAKE_SOURCE_DIR}/tests/report/bench.mjs
    --tsv ${BRINDLOW_REPORT_PAGE_BUILD}/bench.tsv
  DEPENDS report_page_embed_check
  USES_TERMINAL
  VERBATIM)
