# make: install what the program needs and build it alone; says where it is.
# make run: install what the program needs, build the program alone, start the clock.
# make test: install what the tests need too, build everything, then every test.
# make install: the program for the current user, under PREFIX (default ~/.local), no root needed;
#   make uninstall PREFIX=... takes it away again, all but the settings file.
# make bench: the full build, then the benchmarks (bench/run.sh, about ten minutes).
# make soak: 7 simulated days of the real program, plain and with sanitizers (about 11 minutes).
# make fuzz: the settings, WAV-header and sound-file fuzzers for FUZZ_SECONDS in all (default 600).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: all run test build program deps deps-all install uninstall screenshots bench asan \
	soak fuzz

all: program
	@echo "Built $(BUILD_DIR)/zephorin: start it with ./$(BUILD_DIR)/zephorin (or make run);" \
		"its settings file will be $(BUILD_DIR)/Zephorin.Ini, beside it."

deps:
	@scripts/install-deps.sh

deps-all:
	@scripts/install-deps.sh --all

# The program and what it is built from, nothing of the tests or the bench.
program: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zephorin

build: deps-all
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: program
	./$(BUILD_DIR)/zephorin

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

install: program
	cmake --install $(BUILD_DIR) --prefix "$$(realpath -m -- "$(PREFIX)")"

uninstall:
	scripts/uninstall.sh "$(PREFIX)"

# The pictures in the README, drawn by the program itself.
screenshots: build
	mkdir -p docs
	cd $(BUILD_DIR) && ZEPHORIN_SCREENSHOT_DIR=$(CURDIR)/docs QT_QPA_PLATFORM=offscreen ./tests/test_screenshots

bench: build
	bench/run.sh $(BUILD_DIR)

asan: deps-all
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHORIN_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

soak: build asan
	tests/soak.sh --days $(or $(SOAK_DAYS),7) $(BUILD_DIR)/zephorin build-asan/zephorin

fuzz: deps-all
	JOBS=$(JOBS) fuzz/run.sh $(or $(FUZZ_SECONDS),600)
