# `make bench` (never part of `make test`): the Windows bench under Wine through the real DLL,
# then the native Google Benchmark of the pure work, then the tools' speed as the tree grows
# (bench-tools); each prints its table. BENCH_ARGS goes to the Windows bench
# (BENCH_ARGS=--quick: a short smoke run).
BENCH_WIN    := $(BUILD)/bench-win
BENCH_NATIVE := $(BUILD)/bench-native
BENCH_ARGS   ?=
# Repetitions interleaved at random across the benchmarks; medians reported.
BENCH_NATIVE_ARGS ?= --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true --benchmark_min_time=0.1
# A run that hangs (a message box nobody sees) is stopped rather than waited for.
BENCH_TIMEOUT ?= 900

.PHONY: bench bench-win bench-native bench-tools

bench: bench-win bench-native bench-tools bench-report

$(BENCH_WIN)/CMakeCache.txt:
	cmake -S . -B $(BENCH_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
$(BENCH_NATIVE)/CMakeCache.txt:
	cmake -S . -B $(BENCH_NATIVE) -DCMAKE_BUILD_TYPE=Release -DBRINDLOW_BENCH=ON

bench-win: bootstrap $(BENCH_WIN)/CMakeCache.txt
	cmake --build $(BENCH_WIN) -j $(JOBS) --target brindlow wine_bench
	WINEPREFIX=$(abspath $(BENCH_WIN))/wineprefix BRINDLOW_DLL=$(abspath $(BENCH_WIN))/brindlow.dll \
	  scripts/with-wine timeout $(BENCH_TIMEOUT) scripts/wine-run $(BENCH_WIN)/wine_bench.exe \
	    --tsv $(BENCH_WIN)/bench.tsv $(BENCH_ARGS)
	@echo "(the table as tab-separated values: $(BENCH_WIN)/bench.tsv)"

bench-native: bootstrap $(BENCH_NATIVE)/CMakeCache.txt
	cmake --build $(BENCH_NATIVE) -j $(JOBS) --target core_bench
	$(BENCH_NATIVE)/core_bench $(BENCH_NATIVE_ARGS) \
	  --benchmark_out=$(BENCH_NATIVE)/core_bench.csv --benchmark_out_format=csv

# `make bench-tools`: brindlow-replay and brindlow-store at a small and a large size beside
# baselines, under Wine (docs/performance.md, "The tools as the tree grows"). The data (about
# 0.7 GB: record trees of 10,000 and 100,000 copies, mboxes of 5,000 and 50,000 messages,
# manifests of 2,000 and 20,000 entries) is written natively into $(BENCH_TOOLS)/data-SCALE
# once, and again when its generator changes. BENCH_TOOLS_SCALE=0.1: a smoke run on a tenth
# of the sizes; BENCH_TOOLS_ARGS: e.g. --rounds 5, --only verify.
BENCH_TOOLS       := $(BUILD)/bench-tools
BENCH_TOOLS_SCALE ?= 1
BENCH_TOOLS_ARGS  ?=
BENCH_TOOLS_DATA  := $(BENCH_TOOLS)/data-$(BENCH_TOOLS_SCALE)
BENCH_TOOLS_TIMEOUT ?= 3600

bench-tools: bootstrap $(BENCH_WIN)/CMakeCache.txt $(BENCH_NATIVE)/CMakeCache.txt
	cmake --build $(BENCH_NATIVE) -j $(JOBS) --target tool_bench_data
	cmake --build $(BENCH_WIN) -j $(JOBS) --target brindlow brindlow-replay brindlow-store tool_bench
	@if [ ! -f $(BENCH_TOOLS_DATA)/sizes.txt ] || \
	    [ $(BENCH_NATIVE)/tool_bench_data -nt $(BENCH_TOOLS_DATA)/sizes.txt ]; then \
	  echo "bench-tools: writing the data into $(BENCH_TOOLS_DATA)"; \
	  rm -rf $(BENCH_TOOLS_DATA) && mkdir -p $(BENCH_TOOLS) && \
	  $(BENCH_NATIVE)/tool_bench_data $(BENCH_TOOLS_DATA) --scale $(BENCH_TOOLS_SCALE) || exit 1; \
	fi
	WINEPREFIX=$(abspath $(BENCH_WIN))/wineprefix \
	  scripts/with-wine timeout $(BENCH_TOOLS_TIMEOUT) scripts/wine-run $(BENCH_WIN)/tool_bench.exe \
	    --data $(abspath $(BENCH_TOOLS_DATA)) --store $(abspath $(BENCH_WIN))/brindlow-store.exe \
	    --replay $(abspath $(BENCH_WIN))/brindlow-replay.exe --dll $(abspath $(BENCH_WIN))/brindlow.dll \
	    --tsv $(abspath $(BENCH_TOOLS))/tools.tsv $(BENCH_TOOLS_ARGS)
	@echo "(the table as tab-separated values: $(BENCH_TOOLS)/tools.tsv)"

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

# `make bench-report` (part of `make bench`): the report page in headless Chromium and
# Firefox, first on data made up for 10,000 and 100,000 messages (tools/report/tests/bench.mjs),
# then on the pages that brindlow-store report writes under Wine for trees of 10,000 and
# 100,000 messages that brindlow-replay wrote through the real brindlow.dll
# (tests/report_e2e/bench_pages.mjs, which also runs the rescue check on the 100,000 page
# in both browsers; the target fails when it fails in either, after both have run). The
# mail is bench/report_bench_mail's: each tree is replayed into a fresh configuration
# folder $(BENCH_REPORT)/mail-SIZE/config once, and again when the generator or the DLL
# has changed (replay.exe is relinked with every commit, for its build id; replay.txt,
# written last, says the tree is whole); the .eml files are removed after it.
BENCH_REPORT := $(BUILD)/bench-report
.PHONY: bench-report
bench-report: bootstrap $(BENCH_WIN)/CMakeCache.txt $(BENCH_NATIVE)/CMakeCache.txt
	# configured again: a bench build of before the generator came has no target for it
	cmake -S . -B $(BENCH_NATIVE) >/dev/null
	cmake --build $(BENCH_NATIVE) -j $(JOBS) --target report_bench_mail
	cmake --build $(BENCH_WIN) -j $(JOBS) --target brindlow brindlow-replay brindlow-store
	sh tools/report/tests/setup $(BENCH_REPORT)
	WINEPREFIX=$(abspath $(BENCH_WIN))/wineprefix scripts/with-wine sh -c '\
	    for size in small:10000 large:100000; do \
	      n=$${size%%:*} count=$${size#*:} mail=$(abspath $(BENCH_REPORT))/mail-$${size%%:*}; \
	      if [ ! -f $$mail/replay.txt ] || [ $(BENCH_NATIVE)/report_bench_mail -nt $$mail/replay.txt ] || \
	         [ $(BENCH_WIN)/brindlow.dll -nt $$mail/replay.txt ]; then \
	        echo "bench-report: writing $$count messages into $$mail/config through brindlow.dll"; \
	        rm -rf $$mail && $(BENCH_NATIVE)/report_bench_mail $$mail $$count || exit 1; \
	        start=$$(date +%s); \
	        timeout $(BENCH_TIMEOUT) scripts/wine-run $(BENCH_WIN)/brindlow-replay.exe --dll $(BENCH_WIN)/brindlow.dll \
	          --config $$mail/config --manifest $$mail/manifest.json --no-progress >$$mail/replay.partial 2>&1 || \
	          { cat $$mail/replay.partial; exit 1; }; \
	        echo "replayed in $$(($$(date +%s) - start)) s" >>$$mail/replay.partial; \
	        rm -rf $$mail/eml && mv $$mail/replay.partial $$mail/replay.txt; \
	      fi; \
	      echo "bench-report: the $$n tree ($$mail/config):"; cat $$mail/input.txt $$mail/replay.txt; \
	      timeout $(BENCH_TIMEOUT) scripts/wine-run $(BENCH_WIN)/brindlow-store.exe report \
	        $$mail/config --out $(BENCH_REPORT)/report-$$n.html || exit 1; \
	    done'
	failed=0; for browser in chromium firefox; do \
	  BRINDLOW_BROWSER=$$browser BRINDLOW_REPORT_NODE_MODULES=$(abspath $(BENCH_REPORT))/node_modules \
	    BRINDLOW_REPORT_ARTIFACTS=$(abspath $(BENCH_REPORT))/artifacts-$$browser \
	    node tools/report/tests/bench.mjs --tsv $(BENCH_REPORT)/bench-generated-$$browser.tsv || exit 1; \
	  BRINDLOW_BROWSER=$$browser BRINDLOW_REPORT_NODE_MODULES=$(abspath $(BENCH_REPORT))/node_modules \
	    BRINDLOW_REPORT_ARTIFACTS=$(abspath $(BENCH_REPORT))/artifacts-$$browser \
	    node tests/report_e2e/bench_pages.mjs --tsv $(BENCH_REPORT)/bench-pages-$$browser.tsv \
	      --rescue 100k=$(abspath $(BENCH_REPORT))/mail-large/config \
	      10k=$(BENCH_REPORT)/report-small.html 100k=$(BENCH_REPORT)/report-large.html || failed=1; \
	done; \
	[ $$failed -eq 0 ] || { echo "bench-report: bench_pages.mjs failed (above: the rescue check, or an error)"; exit 1; }
