# The tools' common base, portable part (tools/common/*.cpp): status, safe text, the
# file-system and console interfaces, the line reader, options, the in-memory file
# system for tests. Built in both builds; the tools are programs and use exceptions.
file(GLOB BRINDLOW_TOOLS_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/common/*.cpp)
list(FILTER BRINDLOW_TOOLS_COMMON_SOURCES EXCLUDE REGEX "_test\\.cpp$")

# The build id that --version prints: the commit, as the source tree had it when the
# build was configured.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} describe --always --dirty --abbrev=10
  OUTPUT_VARIABLE BRINDLOW_BUILD_ID OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT BRINDLOW_BUILD_ID)
  set(BRINDLOW_BUILD_ID unknown)
endif()

if(BRINDLOW_TOOLS_COMMON_SOURCES)
  add_library(brindlow_tools_common STATIC ${BRINDLOW_TOOLS_COMMON_SOURCES})
  target_include_directories(brindlow_tools_common PUBLIC ${CMAKE_SOURCE_DIR}/tools/common
    ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(brindlow_tools_common PRIVATE BRINDLOW_BUILD_ID="${BRINDLOW_BUILD_ID}")
endif()
