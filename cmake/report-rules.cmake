# The report's portable rules (tools/report/*.cpp): the start of a quarantine copy's
# text (MIME structure, transfer encodings, charsets, HTML read as text) and the rest of
# what the report page is made from. Built the same in the native and the Windows build
# (included from native-report-mime.cmake and windows-report-mime.cmake).
file(GLOB BRINDLOW_REPORT_RULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/report/*.cpp)
list(FILTER BRINDLOW_REPORT_RULES EXCLUDE REGEX "_test\\.cpp$")
add_library(brindlow_report_rules STATIC ${BRINDLOW_REPORT_RULES})
target_include_directories(brindlow_report_rules PUBLIC ${CMAKE_SOURCE_DIR}/tools/report)
target_link_libraries(brindlow_report_rules PUBLIC brindlow_tools_common)
