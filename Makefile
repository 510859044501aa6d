# Front door. `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD   ?= build/release
# Where `make install` and `make package` build: Release, without the tests.
DIST    ?= build/dist
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps test-deps bench fuzz test-asan test-tsan clean dist install package

deps:
	@scripts/install-deps.sh

test-deps: deps
	@scripts/install-test-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZG_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/zarvo-golo $(ARGS)

# The program as it ships: installed under PREFIX, below DESTDIR when that is given.
dist: deps
	@cmake -S . -B $(DIST) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZG_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(DIST) -j $(JOBS)

install: dist
	@DESTDIR="$(DESTDIR)" cmake --install $(DIST) --prefix "$(PREFIX)"

# A Debian package in $(DIST): zarvo-golo_<version>_<arch>.deb.
package: dist
	@scripts/install-deps.sh --package
	@cd $(DIST) && cpack -G DEB

test: test-deps build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

test-asan: test-deps
	@$(MAKE) --no-print-directory test BUILD=build/asan CMAKE_FLAGS="-DZG_SANITIZE=address,undefined"

test-tsan: test-deps
	@$(MAKE) --no-print-directory test BUILD=build/tsan CMAKE_FLAGS="-DZG_SANITIZE=thread"

bench:
	@scripts/install-deps.sh --bench
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZG_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@scripts/run-benchmarks.sh build/bench

# Coverage-guided fuzzing needs clang with libFuzzer; FUZZ_SECONDS per target.
fuzz:
	@scripts/install-deps.sh --fuzz
	@CC=clang-16 CXX=clang++-16 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZG_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@scripts/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
