# The reliability programs under Wine: many threads through the real DLL, and the
# faults a user's machine can throw at it. The 1 GiB soak is built only on request
# (`make soak`), since it needs the disk space and minutes that `make test` has not.
brindlow_wine_test(wine_concurrency tests/wine/concurrency_test.cpp TIMEOUT 600)
# It keeps the prefix's one wineserver busy for its whole run, which slows every other
# Wine program several times over; alone, it takes no longer and slows nothing.
set_tests_properties(wine_concurrency PROPERTIES RUN_SERIAL TRUE)
brindlow_wine_test(wine_faults tests/wine/faults_test.cpp TIMEOUT 300)

# The full disk: the same program on a 2 MiB tmpfs that the wrapper mounts (as root),
# skipped with a message where it cannot.
add_test(NAME wine_full_disk
  COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/with-tmpfs ${CMAKE_BINARY_DIR}/full-disk 2m
    ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:wine_faults> --gtest_filter=Faults.AFullDisk)
set_tests_properties(wine_full_disk PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 SKIP_RETURN_CODE 77
  ENVIRONMENT "WINEPREFIX=${BRINDLOW_WINEPREFIX};BRINDLOW_DLL=$<TARGET_FILE:brindlow>")

add_executable(wine_soak EXCLUDE_FROM_ALL tests/wine/soak_test.cpp)
target_link_libraries(wine_soak PRIVATE korvane_standin psapi GTest::gtest_main ${BRINDLOW_STATIC_RUNTIME})
add_dependencies(wine_soak brindlow)
