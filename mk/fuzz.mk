# Fuzzing and the long reliability runs. The fuzz targets build with clang in
# build/fuzz; `make test` runs each for a fixed number of runs, `make fuzz` runs them
# all at once for FUZZ_SECONDS each, `make soak` records a 1 GiB message under Wine.
FUZZ         := $(BUILD)/fuzz
FUZZ_SECONDS ?= 600

.PHONY: fuzz fuzz-build soak

$(FUZZ)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLOW_FUZZ=ON

fuzz-build: bootstrap $(FUZZ)/CMakeCache.txt
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets

test-extra:: fuzz-build
	cd $(FUZZ) && $(CTEST) -L fuzz

fuzz: fuzz-build
	tests/fuzz/run $(FUZZ) $(FUZZ_SECONDS)

# Needs about 2 GiB free in the Wine prefix's temporary folder (the body and its copy).
soak: win
	cmake --build $(WIN) -j $(JOBS) --target wine_soak
	BRINDLOW_DLL=$(abspath $(WIN))/brindlow.dll scripts/with-wine scripts/wine-run $(WIN)/wine_soak.exe
