# Entry points. `make test` installs what is missing, builds with the
# sanitizers and runs every test; `make build` is the optimised build.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_DIR ?= build-sanitize
CMAKE_ARGS ?=

TSAN_DIR ?= build-tsan

.PHONY: setup check build test test-tsan bench format clean

setup:
	@bash scripts/setup.sh >/dev/null

# Source checks that need no build: every file formatted, no include that runs
# from a lower layer up to a higher one.
check: setup
	python3 scripts/format.py --check
	python3 scripts/check_layers.py
	python3 scripts/error_codes.py --check

format:
	python3 scripts/format.py

build: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: check
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARQUINE_SANITIZE=ON -DZARQUINE_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		ctest --output-on-failure -j $(JOBS) --timeout 600

# The same tests under ThreadSanitizer; CTEST_ARGS narrows them (-R pattern).
test-tsan: setup
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARQUINE_TSAN=ON -DZARQUINE_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_ARGS)

bench: build
	@for b in $(BUILD_DIR)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(TSAN_DIR)
