# The two everyday commands are `make run` and `make test`; both install what is missing first.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# ThreadSanitizer does not see inside Debian's Qt libraries; their own races are suppressed, and
# the memory calls Qt makes itself (a string's buffer grown inside Qt, whose hand-over through Qt's
# own atomics the sanitizer cannot see) are not taken as accesses. Tests that start the emulator
# fork while the window's threads run; the child only runs exec.
export TSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 die_after_fork=0 \
  ignore_noninstrumented_modules=1
# LeakSanitizer (part of the address sanitizer build) likewise for fontconfig's caches.
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp

PREFIX ?= /usr/local

# The libFuzzer targets (fuzz/), built with clang and the address and undefined-behaviour sanitizers
# in a build folder of their own; scripts/run-fuzz runs them.
FUZZ_BUILD ?= build-fuzz

.PHONY: deps deps-run configure configure-run build run test bench install package clean fuzz

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLXA_SANITIZE="$(SANITIZE)"

# Everything: what the programs need to build and run, and what the tests and the package need.
deps:
	@scripts/install-deps

# Only what building and running the programs needs.
deps-run:
	@scripts/install-deps run

configure: deps
	@$(CONFIGURE) -DLXA_TESTS=ON $(CMAKE_FLAGS) >/dev/null

configure-run: deps-run
	@$(CONFIGURE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds the tool, the emulator and the demo files (no test, no benchmark), then starts the
# emulator and the tool connected to it through a demo settings file.
run: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target lxa_run
	@scripts/run-demo $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	@scripts/run-benchmarks $(BUILD)

# Installs the programs, the desktop entry, the icon and the AppStream metadata below PREFIX.
# Both build only what is installed (the CMake target lxa_package), no test or benchmark.
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lxa_package
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Builds the Debian package lxa-service-tool_<version>_<arch>.deb in the build folder.
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lxa_package
	@cd $(BUILD) && cpack -G DEB

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DLXA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD)
