# make run: install what is missing, build, start the clock.
# make test: the same build, then every test.
# make bench: the same build, then the benchmarks (bench/run.sh, about ten minutes).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps screenshots bench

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
