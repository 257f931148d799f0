# The native benchmark of the pure per-message work (Google Benchmark, Debian's
# libbenchmark-dev). Off by default so an ordinary native build needs no benchmark
# library; `make bench` turns it on in its own build directory. Never a CTest test.
option(BRINDLOW_BENCH "Build the native benchmark bench/core_bench (needs libbenchmark-dev)" OFF)
if(BRINDLOW_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(core_bench bench/core_bench.cpp)
  target_link_libraries(core_bench PRIVATE brindlow_core benchmark::benchmark)
  # Every malloc, calloc and realloc of the core's objects and of the benchmark itself
  # goes through the benchmark's counting wrappers.
  target_link_options(core_bench PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
endif()

# The data of the tools' speed bench (`make bench-tools`): record trees, mboxes and
# manifests, written natively with the plug-in's own stamp and log-line code. Built in
# every native build so that it keeps compiling; run only by mk/bench.mk.
add_executable(tool_bench_data bench/tool_bench_data.cpp)
target_include_directories(tool_bench_data PRIVATE tests/support)
target_link_libraries(tool_bench_data PRIVATE brindlow_core)
