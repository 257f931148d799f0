# Native build: the texts of the Windows zip, checked byte by byte and against the
# settings key table and the shipped default_config.dat (read by the plug-in's reader).
add_executable(release_texts_tests tests/dist/release_texts_test.cpp)
target_link_libraries(release_texts_tests PRIVATE brindlow_core brindlow_fake_os GTest::gtest_main)
target_compile_definitions(release_texts_tests PRIVATE BRINDLOW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME release_texts COMMAND release_texts_tests)
set_tests_properties(release_texts PROPERTIES TIMEOUT 60)
