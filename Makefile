# The two commands of the README:
#   make test   installs what is missing, builds everything and runs the tests
#   make demo   installs what is missing, builds, and runs sample checks and
#               migrations of two generated archives in $(BUILD)/demo
#   make test-sanitize   the whole suite built with ASan+UBSan in $(SANITIZE_BUILD)
#   make fuzz-smoke      every fuzz target for 30 s (fuzz/README.md); fails on a finding
#   make fuzz            every fuzz target for FUZZ_SECONDS
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: all setup configure build test demo clean test-sanitize fuzz-build fuzz-smoke fuzz

all: build

setup:
	scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	if [ "$(WINDOWS_TESTS)" = yes ]; then $(MAKE) test-windows; fi

demo: build
	scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# The Windows build: mingw-w64 cross build in $(BUILD_WIN), tests under Wine.
# It reaches the SQL Server stand-in of the Linux build in $(BUILD).
BUILD_WIN ?= build-win
# `make test` runs the Windows suites after the Linux ones; WINDOWS_TESTS=no
# leaves them out (a Linux build of another kind, such as a sanitizer build,
# is no driver for Wine to load).
WINDOWS_TESTS ?= yes
.PHONY: setup-windows configure-windows build-windows test-windows test-linux

setup-windows: setup
	scripts/setup-windows.sh

configure-windows: setup-windows
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DKESTREL_LINUX_BUILD_DIR=$(abspath $(BUILD)) $(CMAKE_FLAGS)

build-windows: configure-windows
	cmake --build $(BUILD_WIN) -j $(JOBS)

# The stand-in driver the Windows tests reach is the Linux build's.
test-windows: build build-windows
	ODBCSYSINI=$(abspath $(BUILD))/odbc scripts/wine-tests.sh $(BUILD_WIN) -j $(JOBS)

test-linux:
	$(MAKE) test WINDOWS_TESTS=no

# Leaks and any undefined behaviour fail a test; ASAN_OPTIONS and
# UBSAN_OPTIONS set by the caller take precedence.
test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DKESTREL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=$${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1} \
	  UBSAN_OPTIONS=$${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
	  ctest --output-on-failure -j $(JOBS) -E '$(SANITIZE_EXCLUDE)'

# Left out of the sanitizer suite: IsqlTest runs unixODBC's own isql, which
# is not instrumented, and it cannot load the instrumented driver (ASan must
# be the first library of a process).
SANITIZE_EXCLUDE = IsqlTest\.

fuzz-build: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DKESTREL_FUZZ=ON -DKESTREL_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz-smoke: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) 30

fuzz: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
