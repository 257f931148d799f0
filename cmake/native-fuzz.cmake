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
  set(BRINDLOW_FUZZ_TARGETS settings header_capture result_text log_line output_path)
  set(BRINDLOW_FUZZ_MAX_LEN_header_capture 16384)
  set(BRINDLOW_FUZZ_MAX_LEN_log_line 32768)
  add_custom_target(fuzz_targets)
  # One line per target for tests/fuzz/run: name, executable, -max_len, dictionary.
  set(target_list "")
  foreach(target IN LISTS BRINDLOW_FUZZ_TARGETS)
    add_executable(fuzz_${target} tests/fuzz/${target}_fuzz.cpp)
    target_include_directories(fuzz_${target} PRIVATE tests/fuzz)
    target_link_libraries(fuzz_${target} PRIVATE brindlow_core brindlow_fake_os)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer ${BRINDLOW_FUZZ_SANITIZERS})
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    add_dependencies(fuzz_targets fuzz_${target})

    set(max_len 4096)
    if(DEFINED BRINDLOW_FUZZ_MAX_LEN_${target})
      set(max_len ${BRINDLOW_FUZZ_MAX_LEN_${target}})
    endif()
    set(dict_option)
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/${target}.dict)
      set(dict_option -dict=${CMAKE_SOURCE_DIR}/tests/fuzz/${target}.dict)
    endif()
    # The seeds are named one by one, so the smoke writes no new inputs anywhere.
    file(GLOB seeds CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target}/*)
    string(REPLACE ";" "," seeds "${seeds}")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-artifacts)
    add_test(NAME fuzz_${target}
      COMMAND fuzz_${target} -runs=${BRINDLOW_FUZZ_SMOKE_RUNS} -seed=1 -max_len=${max_len}
        ${dict_option} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-artifacts/${target}-
        -print_final_stats=1 -seed_inputs=${seeds})
    set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 300 LABELS fuzz)
    string(APPEND target_list "${target} ${CMAKE_BINARY_DIR}/fuzz_${target} ${max_len} ${dict_option}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${target_list}")
endif()
