# The libFuzzer targets over the portable core, built only with -DBRINDLOW_FUZZ=ON in a
# clang build directory of their own (mk/fuzz.mk makes build/fuzz); the g++ builds never
# see them. The core gets coverage hooks and ASan/UBSan; each target links libFuzzer.
option(BRINDLOW_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(BRINDLOW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRINDLOW_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(BRINDLOW_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_compile_options(brindlow_core PRIVATE -fsanitize=fuzzer-no-link ${BRINDLOW_FUZZ_SANITIZERS})
  # Whatever links the instrumented core (the unit tests too) needs the runtimes.
  target_link_options(brindlow_core INTERFACE -fsanitize=address,undefined)
  target_compile_options(brindlow_fake_os PRIVATE ${BRINDLOW_FUZZ_SANITIZERS})

  # The smoke that `make test` runs: a fixed seed and number of runs from the committed
  # seeds; crashing inputs go to the build directory, never into the repo.
  set(BRINDLOW_FUZZ_SMOKE_RUNS 20000 CACHE STRING "Runs of each fuzz target in the smoke test")
  add_custom_target(fuzz_targets)
  set_property(GLOBAL PROPERTY BRINDLOW_FUZZ_TARGET_LIST "")

  # brindlow_fuzz_target(name [SOURCE file] [MAX_LEN n] [LINK libs...]): one libFuzzer
  # target from tests/fuzz/<name>_fuzz.cpp (or SOURCE), its seeds in
  # tests/fuzz/corpus/<name>/ and an optional tests/fuzz/<name>.dict, and its smoke test.
  # The libraries it links get the coverage hooks and sanitizers too. Other parts of
  # the build (the tools) call it for their own parsers.
  function(brindlow_fuzz_target target)
    cmake_parse_arguments(F "" "SOURCE;MAX_LEN" "LINK" ${ARGN})
    if(NOT F_SOURCE)
      set(F_SOURCE tests/fuzz/${target}_fuzz.cpp)
    endif()
    if(NOT F_MAX_LEN)
      set(F_MAX_LEN 4096)
    endif()
    add_executable(fuzz_${target} ${F_SOURCE})
    target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz)
    target_link_libraries(fuzz_${target} PRIVATE ${F_LINK} brindlow_core brindlow_fake_os)
    foreach(lib IN LISTS F_LINK)
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${BRINDLOW_FUZZ_SANITIZERS})
    endforeach()
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer ${BRINDLOW_FUZZ_SANITIZERS})
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    add_dependencies(fuzz_targets fuzz_${target})

    set(dict_option)
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/${target}.dict)
      set(dict_option -dict=${CMAKE_SOURCE_DIR}/tests/fuzz/${target}.dict)
    endif()
    # The seeds are named one by one, so the smoke writes no new inputs anywhere.
    file(GLOB seeds CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target}/*)
    string(REPLACE ";" "," seeds "${seeds}")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-artifacts)
    add_test(NAME fuzz_${target}
      COMMAND fuzz_${target} -runs=${BRINDLOW_FUZZ_SMOKE_RUNS} -seed=1 -max_len=${F_MAX_LEN}
        ${dict_option} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-artifacts/${target}-
        -print_final_stats=1 -seed_inputs=${seeds})
    set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 300 LABELS fuzz)
    set_property(GLOBAL APPEND_STRING PROPERTY BRINDLOW_FUZZ_TARGET_LIST
      "${target} ${CMAKE_BINARY_DIR}/fuzz_${target} ${F_MAX_LEN} ${dict_option}\n")
  endfunction()

  # One line per target for tests/fuzz/run (name, executable, -max_len, dictionary),
  # written once every part of the build has declared its targets.
  function(brindlow_write_fuzz_list)
    get_property(list GLOBAL PROPERTY BRINDLOW_FUZZ_TARGET_LIST)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${list}")
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brindlow_write_fuzz_list)

  brindlow_fuzz_target(settings)
  brindlow_fuzz_target(header_capture MAX_LEN 16384)
  brindlow_fuzz_target(result_text)
  brindlow_fuzz_target(log_line MAX_LEN 32768)
  brindlow_fuzz_target(output_path)
endif()
