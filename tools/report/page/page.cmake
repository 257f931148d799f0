# The report page for C++: brindlow_report_page_header() makes report_page.h in the build
# tree at build time (embed_page.cmake: the page but its data, CSP hashes included) and
# defines the INTERFACE library brindlow_report_page that puts it on the include path.
# Included by the builds that write or test report pages.
set(BRINDLOW_REPORT_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(brindlow_report_page_header)
  if(TARGET brindlow_report_page)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/report)
  set(header ${dir}/report_page.h)
  set(page ${BRINDLOW_REPORT_PAGE_DIR})
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${page} -DOUT=${header} -P ${page}/embed_page.cmake
    DEPENDS ${page}/report.html.in ${page}/report.css ${page}/report.js ${page}/embed_page.cmake
    COMMENT "Embedding the report page (report_page.h)"
    VERBATIM)
  add_custom_target(brindlow_report_page_header DEPENDS ${header})
  add_library(brindlow_report_page INTERFACE)
  target_include_directories(brindlow_report_page INTERFACE ${dir})
  target_sources(brindlow_report_page INTERFACE ${header})
  add_dependencies(brindlow_report_page brindlow_report_page_header)
endfunction()
