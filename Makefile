# The two commands of the README:
#   make test   installs what is missing, builds everything and runs the tests
#   make demo   installs what is missing, builds, and runs sample checks and
#               migrations of two generated archives in $(BUILD)/demo
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build test demo clean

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
