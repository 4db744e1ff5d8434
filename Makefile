# Front door over CMake. `make run` builds and runs WENDRIL; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE_FLAGS ?=
# The build's own sub-makes would each announce the directory they enter and leave.
MAKEFLAGS += --no-print-directory

# Configure output is only wanted when it goes wrong: errors, warnings and the display summary go to
# standard error.
configure = cmake -S . -B $(1) $(2) $(CMAKE_FLAGS) >/dev/null

# Seconds each libFuzzer target runs: `make fuzz FUZZ_SECONDS=600`; `make test` gives each 20.
FUZZ_SECONDS ?= 60

# The web page is built by Debian's Emscripten, whose tools run on node and need Debian's node
# modules; a node from elsewhere does not look for them.
WEB_BUILD ?= $(BUILD)-web
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
web_configure = cmake -S . -B $(WEB_BUILD) $(1) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=$$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake >/dev/null

.PHONY: all program run test fuzz web web-build bench bench-web deb install uninstall clean

all: program

program:
	@scripts/install-deps run
	@$(call configure,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target wendril

run: program
	@$(BUILD)/wendril $(ARGS)

test:
	@scripts/install-deps test
	@$(call configure,$(BUILD),-DWENDRIL_WERROR=ON -DWENDRIL_TESTS=ON -DWENDRIL_WEB_PAGE=$(abspath $(WEB_BUILD))/page)
	@cmake --build $(BUILD) -j $(JOBS)
	@$(MAKE) web-build WEB_CMAKE_FLAGS=-DWENDRIL_WERROR=ON
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(call configure,$(BUILD)-sanitize,-DWENDRIL_WERROR=ON -DWENDRIL_TESTS=ON -DWENDRIL_SANITIZE=ON -DWENDRIL_SUMMARY=OFF -DCMAKE_BUILD_TYPE=Debug)
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS)
	@scripts/fuzz 20 $(BUILD)-fuzz

fuzz:
	@scripts/install-deps test
	@scripts/fuzz $(FUZZ_SECONDS) $(BUILD)-fuzz

# The page in $(WEB_BUILD)/page: index.html, wendril.js and wendril.wasm, for any static server.
web:
	@scripts/install-deps web
	@$(MAKE) web-build
	@echo "make web: $(WEB_BUILD)/page (serve it, e.g. python3 -m http.server -d $(WEB_BUILD)/page)"

web-build:
	@$(call web_configure,$(WEB_CMAKE_FLAGS))
	@cmake --build $(WEB_BUILD) -j $(JOBS)

# The page against the native program, in turns: Enter to the picture, and the page's load time.
bench-web:
	@scripts/install-deps test
	@$(call configure,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target wendril
	@$(MAKE) web-build
	@node bench/web.mjs --page $(WEB_BUILD)/page --wendril $(BUILD)/wendril

bench:
	@scripts/install-deps bench
	@scripts/bench

# PREFIX (default /usr/local) and DESTDIR as usual: make install PREFIX=/opt/wendril DESTDIR=/tmp/stage
install: program
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall: program
	@DESTDIR="$(DESTDIR)" scripts/uninstall $(BUILD) "$(PREFIX)"

deb:
	@scripts/install-deps deb
	@$(call configure,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target wendril
	@cd $(BUILD) && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
	@echo "make deb: $(BUILD)/$$(cd $(BUILD) && ls -t wendril_*.deb | head -n 1)"

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-bench $(BUILD)-fuzz $(WEB_BUILD)
