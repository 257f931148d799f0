# The report's rules in the Windows build: the library that brindlow-store links (its
# tests run natively).
include(${CMAKE_SOURCE_DIR}/cmake/report-rules.cmake)
