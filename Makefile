# The two set-up commands are `make run` and `make test`; everything else is a step of theirs.
BUILD      ?= build
TEST_BUILD ?= build/test-asan
TSAN_BUILD ?= build/test-tsan
RELEASE_TEST_BUILD ?= build/test-release
JOBS       ?= $(shell nproc)

.PHONY: web run-web test-web bench-web all build test test-asan test-asan-build test-release test-release-build test-release-part test-tsan-build test-tsan test-fuzz fuzz bench run deps format format-check clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=OFF -DXQ_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# The tests build twice, each in its own folder, so the Release binaries in build/ stay what
# `make run` and `make bench` use: with AddressSanitizer and UBSan (every test but the long
# proofs), and in Release (the threaded tests, whose timing differs there, and the long proofs).
# `make test` runs both, then the short fuzz runs; see "Tests and benchmarks" in the README for the labels.
CTEST        = ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 900
ASAN_TESTS    ?= -LE long
RELEASE_TESTS ?=

test: test-asan test-release-part test-fuzz

# A short fixed-seed run of every fuzz target over its corpus and the kept regressions.
test-fuzz: deps
	JOBS=$(JOBS) bash tests/fuzz/run test build/fuzz

test-asan-build: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQ_SANITIZE=ON -DXQ_BENCH=OFF
	cmake --build $(TEST_BUILD) -j $(JOBS)

test-asan: test-asan-build
	cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		$(CTEST) $(ASAN_TESTS)

test-release-build: deps
	cmake -S . -B $(RELEASE_TEST_BUILD) -DCMAKE_BUILD_TYPE=Release -DXQ_BENCH=OFF
	cmake --build $(RELEASE_TEST_BUILD) -j $(JOBS)

# Every test in Release; RELEASE_TESTS picks by label, e.g. make test-release RELEASE_TESTS='-L long'
test-release: test-release-build
	cd $(RELEASE_TEST_BUILD) && $(CTEST) $(RELEASE_TESTS)

# The share of `make test` that runs in Release.
test-release-part: test-release-build
	cd $(RELEASE_TEST_BUILD) && $(CTEST) -L "threads|long"

# The threaded and server tests with ThreadSanitizer; only their targets are built. Every
# report (the server processes' too, whose stderr is a log file) lands in tsan-reports/, and
# any report fails the run.
TSAN_TESTS ?=
TSAN_REPORTS = $(abspath $(TSAN_BUILD))/tsan-reports
test-tsan-build: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQ_TSAN=ON -DXQ_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target xq_tsan_tests

test-tsan: test-tsan-build
	rm -rf $(TSAN_REPORTS) && mkdir -p $(TSAN_REPORTS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="log_path=$(TSAN_REPORTS)/race second_deadlock_stack=1 \
		suppressions=$(CURDIR)/tests/tsan.supp" $(CTEST) -L "threads|server" $(TSAN_TESTS)
	@if ls $(TSAN_REPORTS)/race* >/dev/null 2>&1; then cat $(TSAN_REPORTS)/race*; \
		echo "ThreadSanitizer reports in $(TSAN_REPORTS)"; exit 1; fi

# The libFuzzer targets in their own clang build (build/fuzz), FUZZ_SECONDS each.
fuzz: deps
	JOBS=$(JOBS) bash tests/fuzz/run long build/fuzz $(or $(FUZZ_SECONDS),60)

# Every benchmark, each ending on its own. BENCH_ARGS go to Google Benchmark; CI runs
# BENCH_ARGS=--benchmark_min_time=0.001 (a few iterations each) so that a hang fails it.
# BENCH_CONFIG may keep the tests of a build folder that also holds them.
BENCH_ARGS   ?=
BENCH_CONFIG ?= -DXQ_TESTS=OFF
bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(BENCH_CONFIG) -DXQ_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/xiangqi-bench $(BENCH_ARGS)

# The game with a local game server on loopback; extra flags through ARGS, e.g.
# make run ARGS="--level 12"
run: build
	bash scripts/run-local $(ARGS)

# The game for the browser, in build/web: Debian's emscripten and the game's libraries built
# from Debian's sources (kept in build/web-deps until their list changes). See the README.
web:
	@bash scripts/install-deps web
	JOBS=$(JOBS) bash scripts/build-web

# The web build served by a game server on loopback, from the server's own origin; prints the
# address to open. Data in the user data folder, as for `make run`.
run-web: web build
	bash scripts/run-web $(ARGS)

# The web build in headless Chromium against the real server: consent, registration, level 1
# won, a reload. WEB_SERVER: the server binary (default the one of `make build`).
WEB_SERVER ?= $(BUILD)/xiangqi-server
test-web: web
	bash scripts/test-web $(WEB_SERVER)

# The web build's load, frame and memory figures in headless Chromium (bench/web_load.js).
bench-web: web build
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	node bench/web_load.js $(abspath $(BUILD)/xiangqi-server) $(abspath build/web)

FORMAT_DIRS := rules ai engine host account shell table menus app server tools tests bench

format:
	find $(FORMAT_DIRS) \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | xargs -r clang-format -i

# Fails on the first file that differs from .clang-format, naming the file and line.
format-check:
	find $(FORMAT_DIRS) \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | xargs -r clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD)
