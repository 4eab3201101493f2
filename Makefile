# Vaultscan front door. `make demo` and `make test` set up everything on a fresh Debian machine.
BUILD     ?= build
JOBS      ?= $(shell nproc)
GENERATOR := -G Ninja
WERROR    := $(if $(CI),ON,OFF)
CMAKE_ARGS ?=

.PHONY: all deps configure build test demo demo-gui bench fuzz sanitize install package format format-check clean

# Each target installs (scripts/install-deps) and configures (scripts/configure) only the
# parts it builds: `make demo` needs neither the tests nor Qt.
CONFIGURE = scripts/configure $(BUILD) $(1) -- $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DVAULTSCAN_WERROR=$(WERROR) $(CMAKE_ARGS)
DISPLAY_PART := $(if $(DISPLAY)$(WAYLAND_DISPLAY),,display)

all: build

# Every package of every part, for working on any of them.
deps:
	@scripts/install-deps

configure:
	@scripts/install-deps base gui package test display
	@$(call CONFIGURE,tests gui)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

demo:
	@scripts/install-deps base
	@$(call CONFIGURE,)
	cmake --build $(BUILD) -j $(JOBS) --target vaultscan vaultscan-emulator
	@scripts/demo $(BUILD)

demo-gui:
	@scripts/install-deps base gui $(DISPLAY_PART)
	@$(call CONFIGURE,gui)
	cmake --build $(BUILD) -j $(JOBS) --target vaultscan-gui vaultscan-emulator
	@scripts/demo-gui $(BUILD)

# AddressSanitizer + UndefinedBehaviorSanitizer build of the whole test suite (gcc's own
# sanitizer runtimes come with the compiler).
sanitize:
	@scripts/install-deps base test
	cmake -S . -B build-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVAULTSCAN_SANITIZE=ON -DVAULTSCAN_GUI=OFF -DVAULTSCAN_WERROR=$(WERROR)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-suppressions.txt UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench:
	@scripts/install-deps base gui bench
	cmake -S . -B build-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVAULTSCAN_BENCH=ON -DVAULTSCAN_TESTS=OFF -DVAULTSCAN_GUI=ON
	cmake --build build-bench -j $(JOBS)
	@scripts/bench build-bench $(BENCH_ARGS)

fuzz:
	@scripts/install-deps base fuzz
	cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVAULTSCAN_FUZZ=ON -DVAULTSCAN_TESTS=OFF -DVAULTSCAN_GUI=OFF
	cmake --build build-fuzz -j $(JOBS)
	@scripts/fuzz build-fuzz $(FUZZ_ARGS)

# The programs, man pages, completions and desktop files, without building the tests, into
# PREFIX (default /usr/local, which needs root: `make`, then `sudo make install`).
install:
	@scripts/install-deps base gui package
	@$(call CONFIGURE,gui)
	@JOBS=$(JOBS) scripts/install $(BUILD) $(PREFIX)

# The Debian packages $(BUILD)/vaultscan{,-gui,-emulator}_VERSION_ARCH.deb, each with its
# -dbgsym .ddeb, without building the tests.
package:
	@scripts/install-deps base gui package
	@$(call CONFIGURE,gui)
	cmake --build $(BUILD) -j $(JOBS) --target installed-files
	cd $(BUILD) && cpack -G DEB

# Every C++ file of the tree in the style of .clang-format: `make format` rewrites them,
# `make format-check` (run by CI) fails on any that differs.
FORMAT_FILES = find src tests bench fuzz -name '*.cpp' -o -name '*.h'

format:
	@scripts/install-deps test
	$(FORMAT_FILES) | xargs clang-format -i

format-check:
	@scripts/install-deps test
	$(FORMAT_FILES) | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
