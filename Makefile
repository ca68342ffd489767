# Entry points. `make test` installs what is missing, builds with the
# sanitizers and runs every test; `make build` is the optimised build.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
CMAKE_ARGS ?=
SEEDS ?= 1-20

SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp

.PHONY: setup check build run test test-build test-shuffle test-tsan bench format clean

setup:
	@bash scripts/setup.sh >/dev/null

# Source checks that need no build: every file formatted, no include that runs
# from a lower layer or wing up to a higher one (and the tests of that check).
check: setup
	python3 scripts/format.py --check
	python3 scripts/test_check_layers.py
	python3 scripts/check_layers.py
	python3 scripts/error_codes.py --check

format:
	python3 scripts/format.py

build: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The zcli console on an embedded native database in the user's data folder,
# made on first use; the kernel's logs go beside it.
DATA_HOME ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)
run: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zcli
	mkdir -p "$(DATA_HOME)/zarquine"
	cd "$(DATA_HOME)/zarquine" && "$(abspath $(BUILD_DIR))/tools/zcli/zcli" --database=zarquine.zdb --create=true

# The test build also compiles the benchmarks and the fuzz targets' sources
# (neither runs here), so that a change that breaks them fails the tests.
test-build: setup
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARQUINE_SANITIZE=ON -DZARQUINE_BENCH=ON -DZARQUINE_FUZZ=ON $(CMAKE_ARGS)
	cmake --build $(TEST_DIR) -j $(JOBS)

# CTEST_ARGS narrows the tests (-L test_values: one program's shards).
test: check test-build
	cd $(TEST_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_ARGS)

# Every test program shuffled and repeated, once per seed: finds tests that
# lean on what an earlier test left behind. Slow; not part of `make test`.
test-shuffle: test-build
	$(SANITIZE_ENV) python3 scripts/test_shuffle.py $(TEST_DIR) --seeds $(SEEDS) --jobs $(JOBS)

# Every test under the thread sanitizer, in a build of its own; CTEST_ARGS
# narrows them (-R pattern).
test-tsan: setup
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARQUINE_TSAN=ON -DZARQUINE_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_ARGS)

bench: build
	@for b in $(BUILD_DIR)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(TSAN_DIR)
