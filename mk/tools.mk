# The user's side: `make demo` replays samples/ through the real DLL under Wine, shows
# what it wrote and writes the report page for it (build/demo/report.html); `make dist`
# packs the zip for Windows users with CPack.
DEMO       := $(BUILD)/demo

.PHONY: brindlow-tools demo dist

brindlow-tools: bootstrap $(WIN)/CMakeCache.txt
	cmake --build $(WIN) -j $(JOBS) --target brindlow brindlow-replay brindlow-check brindlow-store

# A fresh copy of samples/ (with the two generated messages) and of samples/config/, so
# every demo starts from an empty tree. The Wine prefix is made on first use.
demo: brindlow-tools
	rm -rf $(DEMO)
	mkdir -p $(DEMO)
	cp -R samples $(DEMO)/input
	samples/generate $(DEMO)/input
	cp -R samples/config $(DEMO)/config
	@echo "== brindlow-replay: samples/ into $(DEMO)/config"
	@scripts/with-wine sh -c '\
	  scripts/wine-run $(WIN)/brindlow-replay.exe --dll $(WIN)/brindlow.dll \
	    --config $(DEMO)/config --manifest $(DEMO)/input/manifest.json; rc=$$?; \
	  echo; echo "== brindlow-check: the demo settings"; \
	  scripts/wine-run $(WIN)/brindlow-check.exe --dll $(WIN)/brindlow.dll $(DEMO)/config; \
	  echo; echo "== brindlow-check: samples/misspelt, a settings file with mistakes"; \
	  scripts/wine-run $(WIN)/brindlow-check.exe --dll $(WIN)/brindlow.dll samples/misspelt || \
	    echo "(exit status $$?: a line would draw a warning box or may not do what it seems to)"; \
	  echo; echo "== brindlow-store report: the page of the demo tree"; \
	  scripts/wine-run $(WIN)/brindlow-store.exe report $(DEMO)/config --dll $(WIN)/brindlow.dll \
	    --out $(DEMO)/report.html || rc=$$?; \
	  exit $$rc'
	@echo; echo "== the tree written below $(DEMO)/config (bytes, path)"
	@cd $(DEMO)/config && find . -type f -printf '%10s  %P\n' | sort -k2
	@for log in $$(cd $(DEMO)/config && find . -name '*.log' -printf '%P\n' | sort); do \
	  echo; echo "== $$log"; tr -d '\r' < $(DEMO)/config/$$log; done
	@echo; echo "== the report: open $(abspath $(DEMO))/report.html in a browser"

# The zip holds brindlow.dll, default_config.dat, the three tools and the texts for
# Windows users (README.txt, CHANGES.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt); the
# dist_zip test of the Windows build checks exactly that.
dist: brindlow-tools
	rm -rf $(WIN)/package
	cd $(WIN) && cpack -G ZIP --config CPackConfig.cmake
	mkdir -p dist
	@zip=$$(ls $(WIN)/package/brindlow-*-win32.zip) && cp $$zip dist/ && \
	  unzip -l dist/$$(basename $$zip) && echo "made dist/$$(basename $$zip)"
