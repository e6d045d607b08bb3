# The two everyday commands are `make run` and `make test`; both install what is missing first.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# ThreadSanitizer does not see inside Debian's Qt libraries; their own races are suppressed.
export TSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1
# LeakSanitizer (part of the address sanitizer build) likewise for fontconfig's caches.
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp

PREFIX ?= /usr/local

# The libFuzzer targets (fuzz/), built with clang and the address and undefined-behaviour sanitizers
# in a build folder of their own; scripts/run-fuzz runs them.
FUZZ_BUILD ?= build-fuzz

.PHONY: deps configure build run test bench install package clean fuzz

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLXA_SANITIZE="$(SANITIZE)" $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the monitor emulator and the tool connected to it through a demo settings file.
run: build
	@scripts/run-demo $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/run-benchmarks $(BUILD)

# Installs the programs, the desktop entry, the icon and the AppStream metadata below PREFIX.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Builds the Debian package lxa-service-tool_<version>_<arch>.deb in the build folder.
package: build
	@cd $(BUILD) && cpack -G DEB

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DLXA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD)
