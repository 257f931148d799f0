# `make bench` (never part of `make test`): the Windows bench under Wine through the real DLL,
# then the native Google Benchmark of the pure work; both print their tables. BENCH_ARGS
# goes to the Windows bench (BENCH_ARGS=--quick: a short smoke run).
BENCH_WIN    := $(BUILD)/bench-win
BENCH_NATIVE := $(BUILD)/bench-native
BENCH_ARGS   ?=
# Repetitions interleaved at random across the benchmarks; medians reported.
BENCH_NATIVE_ARGS ?= --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true --benchmark_min_time=0.1
# A run that hangs (a message box nobody sees) is stopped rather than waited for.
BENCH_TIMEOUT ?= 900

.PHONY: bench bench-win bench-native

bench: bench-win bench-native

$(BENCH_WIN)/CMakeCache.txt:
	cmake -S . -B $(BENCH_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
$(BENCH_NATIVE)/CMakeCache.txt:
	cmake -S . -B $(BENCH_NATIVE) -DCMAKE_BUILD_TYPE=Release -DBRINDLOW_BENCH=ON

bench-win: bootstrap $(BENCH_WIN)/CMakeCache.txt
	cmake --build $(BENCH_WIN) -j $(JOBS) --target brindlow wine_bench
	WINEPREFIX=$(abspath $(BENCH_WIN))/wineprefix BRINDLOW_DLL=$(abspath $(BENCH_WIN))/brindlow.dll \
	  xvfb-run -a -s "-screen 0 1024x768x24" sh -c '\
	    [ -f "$$WINEPREFIX/system.reg" ] || cmake/wine-prefix >/dev/null 2>&1; \
	    timeout $(BENCH_TIMEOUT) cmake/wine-run $(BENCH_WIN)/wine_bench.exe \
	      --tsv $(BENCH_WIN)/bench.tsv $(BENCH_ARGS); rc=$$?; wineserver -k 2>/dev/null; exit $$rc'
	@echo "(the table as tab-separated values: $(BENCH_WIN)/bench.tsv)"

bench-native: bootstrap $(BENCH_NATIVE)/CMakeCache.txt
	cmake --build $(BENCH_NATIVE) -j $(JOBS) --target core_bench
	$(BENCH_NATIVE)/core_bench $(BENCH_NATIVE_ARGS) \
	  --benchmark_out=$(BENCH_NATIVE)/core_bench.csv --benchmark_out_format=csv

# `make bench-plot` (after `make bench`; needs gnuplot, e.g. Debian's gnuplot-nox):
# docs/performance.png from the two runs' tables.
.PHONY: bench-plot
bench-plot:
	@command -v gnuplot >/dev/null || { echo "bench-plot needs gnuplot (apt-get install gnuplot-nox)"; exit 1; }
	awk -F, '/^"BM_PureWork(ValueLength)?\/[0-9]+_median"/ { \
	    name = $$1; gsub(/"/, "", name); split(name, p, "/"); sub(/_median/, "", p[2]); \
	    print (p[1] == "BM_PureWork" ? 0 : 1), p[2], $$3 }' $(BENCH_NATIVE)/core_bench.csv \
	  | sort -k1,1n -k2,2n > $(BENCH_NATIVE)/growth.dat
	gnuplot -e "wine='$(BENCH_WIN)/bench.tsv'; native='$(BENCH_NATIVE)/growth.dat'; out='docs/performance.png'" bench/plot.gp
	@echo "wrote docs/performance.png"
