# Thin wrapper: CMake does the real work. `make run` and `make test` set everything up.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test clean deb web windows

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The reader, the toolkit, the sample magazine and what installing them copies; the tests
# are built by `make test`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vkmag vkmag-tool magazine vkmag_install_parts
	$(BUILD)/vkmag $(BUILD)/magazine $(ARGS)

# With no display set, on an Xvfb of its own (when Xvfb is installed), so every test runs.
test: build
	@status=0; scripts/with-display ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS) || status=$$?; \
	  scripts/skip-reasons $(BUILD); exit $$status

# The reader for the browser, in build-web/ (the libraries are built once into a cache).
web: build
	@scripts/install-deps web
	@JOBS=$(JOBS) NATIVE_BUILD=$(BUILD) scripts/web-build build-web

# The reader and the toolkit for 64-bit Windows, in build-win/: the programs, a zip and an
# installer (the libraries are cross-built once into a cache).
windows: build
	@scripts/install-deps windows
	@JOBS=$(JOBS) NATIVE_BUILD=$(BUILD) scripts/win-build build-win

clean:
	rm -rf $(BUILD)

# A Debian package of the install tree (build-deb/vkmag_<version>_<arch>.deb), built with
# Debian's hardening flags as dpkg-buildflags gives them.
deb:
	@scripts/install-deps build deb
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	  cpp="$$(dpkg-buildflags --get CPPFLAGS)"; ld="$$(dpkg-buildflags --get LDFLAGS)"; \
	  cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$cpp" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$cpp" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$ld" -DCMAKE_SHARED_LINKER_FLAGS="$$ld" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$ld" \
	  -DVKMAG_BENCH=OFF -DVKMAG_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-deb -j $(JOBS)
	@cd build-deb && cpack -G DEB
