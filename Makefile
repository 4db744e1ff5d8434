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

.PHONY: all program run test fuzz bench deb install uninstall clean

all: program

program:
	@scripts/install-deps run
	@$(call configure,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target wendril

run: program
	@$(BUILD)/wendril $(ARGS)

test:
	@scripts/install-deps test
	@$(call configure,$(BUILD),-DWENDRIL_WERROR=ON -DWENDRIL_TESTS=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(call configure,$(BUILD)-sanitize,-DWENDRIL_WERROR=ON -DWENDRIL_TESTS=ON -DWENDRIL_SANITIZE=ON -DWENDRIL_SUMMARY=OFF -DCMAKE_BUILD_TYPE=Debug)
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS)
	@scripts/fuzz 20 $(BUILD)-fuzz

fuzz:
	@scripts/install-deps test
	@scripts/fuzz $(FUZZ_SECONDS) $(BUILD)-fuzz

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
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-bench $(BUILD)-fuzz
