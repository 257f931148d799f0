# The README's commands. `make` builds dist/brindlow.dll; `make test` bootstraps,
# builds every build and runs every test: native (plain, then sanitized), the fuzz
# smoke, then Wine.
BUILD  ?= build
NATIVE := $(BUILD)/native
ASAN   := $(BUILD)/asan
WIN    := $(BUILD)/win
JOBS   ?= $(shell nproc)
CTEST  := ctest --output-on-failure -j $(JOBS)
export WINEPREFIX := $(abspath $(WIN))/wineprefix

.PHONY: all bootstrap dll native asan win test test-native test-extra test-wine clean

all: dist/brindlow.dll

bootstrap:
	@scripts/bootstrap

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo
$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DBRINDLOW_SANITIZE=ON
$(WIN)/CMakeCache.txt:
	cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release

native: bootstrap $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j $(JOBS)
asan: bootstrap $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)
win: bootstrap $(WIN)/CMakeCache.txt
	cmake --build $(WIN) -j $(JOBS)

dist/brindlow.dll: bootstrap $(WIN)/CMakeCache.txt
	cmake --build $(WIN) -j $(JOBS) --target brindlow
	mkdir -p dist
	cp $(WIN)/brindlow.dll dist/brindlow.dll

test-native: native asan
	cd $(NATIVE) && $(CTEST)
	cd $(ASAN) && $(CTEST)

# Wine shows its boxes and dialogs on a virtual display that lives as long as the run;
# the run's first test makes the prefix.
test-wine: win
	cd $(WIN) && $(CURDIR)/scripts/with-wine --no-prefix $(CTEST)

# Further parts of the run (the tools' and the fuzzers' smoke tests) add recipes to
# this double-colon target from mk/*.mk.
test-extra::
	@true

test: test-native test-extra test-wine

clean:
	rm -rf $(BUILD) dist

-include mk/*.mk
