# make run: install what is missing, build, start the clock.
# make test: the same build, then every test.
# make bench: the same build, then the benchmarks (bench/run.sh, about ten minutes).
# make soak: 7 simulated days of the real program, plain and with sanitizers (about 11 minutes).
# make fuzz: the settings, WAV-header and sound-file fuzzers for FUZZ_SECONDS in all (default 600).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps screenshots bench asan soak fuzz

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zephorin

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The pictures in the README, drawn by the program itself.
screenshots: build
	mkdir -p docs
	cd $(BUILD_DIR) && ZEPHORIN_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen ./tests/test_screenshots

bench: build
	bench/run.sh $(BUILD_DIR)

asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHORIN_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

soak: build asan
	tests/soak.sh --days $(or $(SOAK_DAYS),7) $(BUILD_DIR)/zephorin build-asan/zephorin

fuzz: deps
	JOBS=$(JOBS) fuzz/run.sh $(or $(FUZZ_SECONDS),600)
