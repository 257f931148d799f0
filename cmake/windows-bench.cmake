# The Windows benchmark wine_bench: through the real DLL beside its baselines, with the core
# linked in to time its pure work. Built with the rest so it keeps compiling, but never a
# CTest test: `make bench` runs it (mk/bench.mk).
add_executable(wine_bench bench/wine_bench.cpp)
target_include_directories(wine_bench PRIVATE bench)
target_link_libraries(wine_bench PRIVATE korvane_standin brindlow_core ${BRINDLOW_STATIC_RUNTIME})
add_dependencies(wine_bench brindlow)

# The tools' speed as the tree grows: tool_bench runs brindlow-replay and brindlow-store
# as child processes over the data that the native tool_bench_data writes, beside
# baselines of its own. Never a CTest test: `make bench-tools` runs it (mk/bench.mk).
add_executable(tool_bench bench/tool_bench.cpp)
target_include_directories(tool_bench PRIVATE bench)
target_link_libraries(tool_bench PRIVATE korvane_standin psapi ${BRINDLOW_STATIC_RUNTIME})
