# The two commands of the README, and the developer builds behind them.
#   make run        install, build, start Zuvraview on the demonstration record
#   make test       install, build, run every test
#   make test-asan  the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   make test-tsan  the concurrency tests under ThreadSanitizer
#   make fuzz       every fuzz target for a bounded time (FUZZ_SECONDS each)
#   make format-check  the C++ sources against the committed .clang-format

BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: deps build test test-asan test-tsan fuzz format-check run clean

FUZZ_SECONDS ?= 60

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	CC=clang CXX=clang++ cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZUV_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS) -LE browser

test-tsan: deps
	CC=clang CXX=clang++ cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZUV_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L concurrency

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

fuzz: deps
	tests/run-fuzzers.sh $(FUZZ_SECONDS)

run: build
	tools/place-demo-record.sh $(BUILD)/tools/korzuv-gen
	$(BUILD)/zuvraview

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
