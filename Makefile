# Front door over CMake. `make run` builds and runs WENDRIL; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# GNU's lower-case install variables are taken as well: prefix= for PREFIX, and bindir= and
# mandir= (inside the prefix) for where the program and its man page go.
ifdef prefix
PREFIX ?= $(prefix)
endif
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE_FLAGS ?=
# The build's own sub-makes would each announce the directory they enter and leave.
MAKEFLAGS += --no-print-directory

# Every path reaches the shell quoted and never starting with "-" ($(call path,PATH)), and cmake's
# source folder as ./, so a clone under a folder with a space or one starting with "-" builds.
q = '$(subst ','\'',$(1))'
path = $(call q,$(if $(filter -%,$(1)),./$(1),$(1)))

# Configure output is only wanted when it goes wrong: errors, warnings and the display summary go to
# standard error.
configure = cmake -S ./ -B $(call path,$(1)) $(2) $(CMAKE_FLAGS) >/dev/null

# One build at a time in a build folder: two `make run` at once in a fresh clone would otherwise
# compile the same objects over each other. The lock is a file beside the folder, made before it.
lock = exec 9>$(call q,$(dir $(BUILD)).$(notdir $(BUILD)).lock) && flock 9
build_locked = $(lock) && $(call configure,$(1),$(2)) && cmake --build $(call path,$(1)) -j $(JOBS) $(3)

# Seconds each libFuzzer target runs: `make fuzz FUZZ_SECONDS=600`; `make test` gives each 20.
FUZZ_SECONDS ?= 60

# The web page is built by Debian's Emscripten, whose tools run on node and need Debian's node
# modules; a node from elsewhere does not look for them.
WEB_BUILD ?= $(BUILD)-web
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
web_configure = cmake -S ./ -B $(call path,$(WEB_BUILD)) $(1) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=$$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake >/dev/null

.PHONY: all program configure-tests run test fuzz web web-build bench bench-web deb piuparts install \
	install-built uninstall clean debian-check

all: program

program:
	@$(call build_locked,$(BUILD),$(install_dirs),--target wendril wendril-book)

# ARGS are words for the shell, as in any make command line: make run ARGS=INVERT. `./wendril-dev
# run` hands its own arguments to the program unchanged.
run: program
	@$(call path,$(BUILD))/wendril $(ARGS)

test_flags = -DWENDRIL_WERROR=ON -DWENDRIL_TESTS=ON
web_page_flag = -DWENDRIL_WEB_PAGE=$(call q,$(if $(filter /%,$(WEB_BUILD)),$(WEB_BUILD),$(CURDIR)/$(WEB_BUILD))/page)

# The test build also builds every benchmark, which the suite runs once (bench/smoke).
bench_flag = -DWENDRIL_BENCH=ON

# The test build configured as `make test` does it, and nothing built.
configure-tests:
	@$(lock) && $(call configure,$(BUILD),$(test_flags) $(bench_flag) $(web_page_flag) $(install_dirs))

# Each ctest run notes its results (test-results.xml), from which the last lines say what was
# skipped and why.
ctest_run = cd $(call path,$(1)) && ctest --output-on-failure -j $(JOBS) --output-junit test-results.xml
absolute = $(call q,$(if $(filter /%,$(1)),$(1),$(CURDIR)/$(1)))

test:
	@$(call build_locked,$(BUILD),$(test_flags) $(bench_flag) $(web_page_flag) $(install_dirs))
	@$(MAKE) web-build WEB_CMAKE_FLAGS=-DWENDRIL_WERROR=ON
	@scripts/deb-build $(call path,$(DEB_BUILD)) $(JOBS)
	@export WENDRIL_DEB_BUILD=$(call absolute,$(DEB_BUILD)) && $(call ctest_run,$(BUILD))
	@$(call configure,$(BUILD)-sanitize,$(test_flags) -DWENDRIL_SANITIZE=ON -DWENDRIL_SUMMARY=OFF -DCMAKE_BUILD_TYPE=Debug)
	@cmake --build $(call path,$(BUILD)-sanitize) -j $(JOBS)
	@$(call ctest_run,$(BUILD)-sanitize)
	@scripts/fuzz 20 $(call path,$(BUILD)-fuzz)
	@scripts/debian-check --nocheck $(JOBS) || [ $$? -eq 77 ]
	@scripts/test-summary $(call path,$(BUILD)/test-results.xml) $(call path,$(BUILD)-sanitize/test-results.xml)

fuzz:
	@scripts/fuzz $(FUZZ_SECONDS) $(call path,$(BUILD)-fuzz)

# The page in $(WEB_BUILD)/page: index.html, wendril.js, wendril.wasm and sw.js for any static
# server, and wendril.html, the whole page in one file that also works opened from the disk.
web:
	@$(MAKE) web-build
	@echo "make web: $(WEB_BUILD)/page (serve it, e.g. python3 -m http.server --bind 127.0.0.1 -d $(WEB_BUILD)/page; or open $(WEB_BUILD)/page/wendril.html)"

web-build:
	@$(call web_configure,$(WEB_CMAKE_FLAGS))
	@cmake --build $(call path,$(WEB_BUILD)) -j $(JOBS)

# The page against the native program, in turns: Enter to the picture, and the page's load time.
# Chromium is driven by the test's npm modules, which npm ci puts in the build folder.
bench-web:
	@$(call build_locked,$(BUILD),$(bench_flag),--target wendril time_run web_test_modules)
	@$(MAKE) web-build
	@WENDRIL_WEB_MODULES=$(call path,$(BUILD)/web-modules/node_modules) \
	  node bench/web.mjs --page $(call path,$(WEB_BUILD)/page) --wendril $(call path,$(BUILD)/wendril) \
	  --time-run $(call path,$(BUILD)/bench/time_run)

bench:
	@scripts/bench-book
	@scripts/bench

# PREFIX (default /usr/local) and DESTDIR as usual: make install PREFIX=/opt/wendril DESTDIR=/tmp/stage.
# The program is installed stripped (NOSTRIP=1 keeps its symbols); the install notes what it made in
# PREFIX/share/doc/wendril/install_manifest.txt, and make uninstall removes that and nothing else,
# without building anything. A relative DESTDIR is taken from the folder make was started in
# (before any -C).
start_dir := $(or $(PWD),$(CURDIR))
# INSTALL is the program that puts each file in place (GNU's `install` unless told otherwise).
INSTALL ?= install
# bindir= and mandir= reach the build's install rules; always given, so that one install's choice
# does not stay in the build folder for the next.
install_dirs = -DWENDRIL_INSTALL_BINDIR=$(call q,$(or $(bindir),bin)) -DCMAKE_INSTALL_MANDIR=$(call q,$(or $(mandir),share/man))
install_built = WENDRIL_START_DIR=$(call q,$(start_dir)) DESTDIR=$(call q,$(DESTDIR)) NOSTRIP=$(call q,$(NOSTRIP)) \
	INSTALL=$(call q,$(INSTALL)) scripts/install $(call path,$(BUILD)) $(call q,$(PREFIX))
install: program
	@$(install_built)

# The install of a program already built, without building: `./wendril-dev install` builds as the
# user and runs this one through sudo.
install-built:
	@$(install_built)

uninstall:
	@WENDRIL_START_DIR=$(call q,$(start_dir)) DESTDIR=$(call q,$(DESTDIR)) \
	  scripts/uninstall $(call q,$(PREFIX))

# The package is built apart, in $(BUILD)-deb, with Debian's hardening flags (dpkg-buildflags).
DEB_BUILD ?= $(BUILD)-deb
deb:
	@scripts/deb-build $(call path,$(DEB_BUILD)) $(JOBS)

# The package installed, removed and purged by piuparts in a clean Debian 12 root (needs root; the
# base root is made once with debootstrap and kept in PIUPARTS_CACHE, default /var/cache/wendril-piuparts).
piuparts:
	@scripts/deb-build $(call path,$(DEB_BUILD)) $(JOBS)
	@scripts/piuparts $(call path,$(DEB_BUILD))

# The source package in debian/ built by dpkg-buildpackage as a normal user (nobody, as root),
# offline, with its suite; lintian on its .changes; and make deb from two build folders, which must
# be the same bytes and the same files. make test runs it without the suite, where dpkg-buildpackage,
# debhelper and the Build-Depends are installed.
debian-check:
	@scripts/debian-check $(JOBS)

clean:
	rm -rf $(call path,$(BUILD)) $(call path,$(BUILD)-sanitize) $(call path,$(BUILD)-bench) \
	  $(call path,$(BUILD)-fuzz) $(call path,$(DEB_BUILD)) $(call path,$(WEB_BUILD))
