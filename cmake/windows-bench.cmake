# The Windows benchmark wine_bench: through the real DLL beside its baselines, with the core
# linked in to time its pure work. Built with the rest so it keeps compiling, but never a
# CTest test: `make bench` runs it (mk/bench.mk).
add_executable(wine_bench bench/wine_bench.cpp)
target_include_directories(wine_bench PRIVATE bench)
target_link_libraries(wine_bench PRIVATE korvane_standin brindlow_core ${BRINDLOW_STATIC_RUNTIME})
add_dependencies(wine_bench brindlow)
