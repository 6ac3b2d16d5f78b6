# Everyday entry points. Each target installs what it needs first (quietly when all is there).
.PHONY: deps run test asan tsan bench bench-short fuzz format format-check tidy package windows windows-test \
  cli-linux cli-linux-test clean

JOBS ?= 2

deps:
	@scripts/install-deps

# Build the programs (the window and quorvel-push) and start the window. Without a display it runs
# under Xvfb.
run: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target quorvel quorvel-push -j $(JOBS)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] || [ -n "$$QT_QPA_PLATFORM" ]; then \
	  build/release/bin/quorvel; \
	else \
	  echo "No display: starting under Xvfb (set QT_QPA_PLATFORM=offscreen to skip it)"; \
	  xvfb-run -a build/release/bin/quorvel; \
	fi

# The whole test suite.
test: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)
	@ctest --preset dev

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

# Only the tests labelled threads run under TSan, so its build preset builds only them and what
# they start (the target threads_tests, gathered from those labels in tests/CMakeLists.txt).
tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan

# The release archive build/release/dist/quorvel-<version>-linux-<arch>.tar.gz (scripts/test-package
# checks it). The release build preset builds the two installed programs only (CPack under Ninja
# builds nothing, so a target the archive gains joins that list); the benchmarks measure them in
# the same directory (bench, bench-short), so their libraries are compiled once.
package: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@rm -f build/release/dist/quorvel-*.tar.gz
	@cd build/release && cpack --config CPackConfig.cmake

# The 32-bit Windows program, cross-compiled: build/windows/dist/quorvel-<version>-win32.zip with
# quorvel.exe and the user guide. Its libraries are built once from Debian's source packages
# (scripts/build-windows-deps, cached outside the clone).
windows: deps
	@scripts/build-windows-deps >/dev/null
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)
	@rm -f build/windows/dist/quorvel-*-win32.zip
	@cd build/windows && cpack --config CPackConfig.cmake >/dev/null
	@ls build/windows/dist/quorvel-*-win32.zip

# The Windows test suite under Wine (and Xvfb for the real-window tests).
windows-test: deps
	@scripts/build-windows-deps >/dev/null
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)
	@scripts/wine-session ctest --preset windows

# quorvel-push alone, fully statically linked, for any Linux of its architecture:
# build/cli-linux/dist/quorvel-push-<version>-linux-x86_64.tar.gz, or with ARCH=arm64
# build/cli-linux-arm64/dist/quorvel-push-<version>-linux-arm64.tar.gz (cross-compiled).
# libcurl is built once from Debian's source package (scripts/build-static-deps, cached outside
# the clone). scripts/test-cli-linux checks the archive.
ARCH ?= x86_64
CLI_PRESET = $(if $(filter arm64,$(ARCH)),cli-linux-arm64,cli-linux)
# One build directory per architecture serves the archive and the test suites, so the program and
# its libraries are compiled once: cli-linux builds only quorvel-push (the build preset's target;
# CPack under Ninja packs what is built and builds nothing), cli-linux-test the rest.
CLI_CONFIGURE = prefix=$$(scripts/build-static-deps $(ARCH)) && \
  QUORVEL_STATIC_PREFIX=$$prefix cmake --preset $(CLI_PRESET) >/dev/null
cli-linux: deps
	@$(CLI_CONFIGURE)
	@cmake --build --preset $(CLI_PRESET) -j $(JOBS)
	@rm -f build/$(CLI_PRESET)/dist/quorvel-push-*.tar.gz
	@cd build/$(CLI_PRESET) && cpack --config CPackConfig.cmake >/dev/null
	@ls build/$(CLI_PRESET)/dist/quorvel-push-*.tar.gz

# quorvel-push's test suites (tests/cli), built in the archive's own directory with the same
# static libraries, toolchain and options as its program; with ARCH=arm64 CTest runs them, and
# they start quorvel-push, under qemu-aarch64-static.
cli-linux-test: deps
	@$(CLI_CONFIGURE)
	@cmake --build --preset $(CLI_PRESET)-test -j $(JOBS)
	@ctest --preset $(CLI_PRESET)-test

# Every benchmark, ending with one table of the figures beside their targets; bench-short is the
# few-minute form CI runs (a missed target fails neither, a crashing benchmark both).
bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@bench/run-all

# Only what the short form runs: the test suites are not built again, optimised, for it.
BENCH_SHORT_TARGETS = startup_probe regex_bench web_request_bench push_bench wan_bench cli_bench \
  quorvel-push
bench-short: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset bench -j $(JOBS) --target $(BENCH_SHORT_TARGETS)
	@bench/run-all --short

fuzz: deps
	@scripts/run-fuzzers

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

tidy: deps
	@cmake --preset dev >/dev/null
	@scripts/run-tidy build/dev

clean:
	@rm -rf build
