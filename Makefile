# The two set-up commands are `make run` and `make test`; everything else is a step of theirs.
BUILD      ?= build
TEST_BUILD ?= build/test-asan
TSAN_BUILD ?= build/test-tsan
JOBS       ?= $(shell nproc)

.PHONY: all build test test-tsan fuzz bench run deps format format-check clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=OFF -DXQ_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# Tests build with AddressSanitizer and UBSan in their own folder, so the Release binaries in
# build/ stay what `make run` and `make bench` use.
test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQ_SANITIZE=ON -DXQ_BENCH=OFF
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 900
	JOBS=$(JOBS) bash tests/fuzz/run test build/fuzz

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQ_TSAN=ON -DXQ_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L threads

# The libFuzzer targets in their own clang build (build/fuzz), FUZZ_SECONDS each.
fuzz: deps
	JOBS=$(JOBS) bash tests/fuzz/run long build/fuzz $(or $(FUZZ_SECONDS),60)

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=OFF -DXQ_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/xiangqi-bench

# The game with a local game server on loopback; extra flags through ARGS, e.g.
# make run ARGS="--level 12"
run: build
	bash scripts/run-local $(ARGS)

FORMAT_DIRS := rules ai engine host account shell table menus app server tools tests bench

format:
	find $(FORMAT_DIRS) \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | xargs -r clang-format -i

# Fails on the first file that differs from .clang-format, naming the file and line.
format-check:
	find $(FORMAT_DIRS) \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | xargs -r clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD)
