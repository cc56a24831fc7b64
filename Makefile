# Two commands matter on a fresh Debian machine: `make run` and `make test`.
# Both install what is missing first (tools/install-deps.sh).

JOBS ?= $(shell nproc)
BUILD := build
RELEASE_DIR := $(BUILD)/cmake-release
TEST_DIR := $(BUILD)/cmake-test
FUZZ_DIR := $(BUILD)/cmake-fuzz
FUZZ_TARGETS := bridge_message asset_path signin_request

.PHONY: all deps pages build build-test run test typecheck lint test-host-unit test-unit test-browser test-host test-gnome test-pair test-relay build-fuzz test-fuzz fuzz relay bench bench-relay format clean

all: build

deps:
	@tools/install-deps.sh

# Page build: build/pages, the input of the asset table.
pages: deps
	npm run --silent build

# Release build: build/pomu, pages compiled in, no test channel.
build: pages
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DPOMU_TEST_BUILD=OFF >/dev/null
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Test build: build/pomu-test, with loopback service origins and the test-only
# control channel the host tests drive it through.
build-test: pages
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOMU_TEST_BUILD=ON >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)

run: build
	GDK_BACKEND=x11 ./$(BUILD)/pomu

test: build build-test
	$(MAKE) --no-print-directory typecheck lint test-host-unit test-fuzz test-unit test-browser test-host test-relay

typecheck:
	npx tsc --noEmit -p tsconfig.json

# The pages' layering (eslint.config.js): which folder may import which, no
# test code in the product, no DOM in files marked DOM-free. The host's
# layering (tools/lint/hostLayers.ts): no include from a folder of src/ to
# one above it or beside it.
lint:
	npx eslint --max-warnings 0 pages
	npx tsx tools/lint/checkHostLayers.ts src

test-host-unit:
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

# The fuzz build: the host's platform-free logic under clang's address and
# undefined-behaviour sanitizers, with a libFuzzer target per outside input
# (fuzz/). Its own build folder; the program's builds stay with gcc.
build-fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOMU_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Each target's regression inputs, then a short run from a fixed seed.
test-fuzz: build-fuzz
	ctest --test-dir $(FUZZ_DIR) --output-on-failure -j $(JOBS)

# Each target in turn for FUZZ_SECONDS (300) in FUZZ_JOBS processes (1);
# what they learn stays in build/fuzz, a crashing input lands in
# build/fuzz/NAME/crashes.
fuzz: build-fuzz
	@for name in $(FUZZ_TARGETS); do \
	  fuzz/run.sh long $$name $(FUZZ_DIR)/fuzz/$${name}_fuzzer $(BUILD)/fuzz || exit 1; \
	done

# *.tz.test.ts hold daylight-saving cases: Node fixes its time zone at start,
# so they run again in a process of their own under a zone that changes clocks.
test-unit:
	npx vitest run --project unit
	TZ=Europe/Berlin npx vitest run --project unit .tz.test.ts

test-browser:
	npx vitest run --project browser --passWithNoTests

test-host:
	npx vitest run --project host --passWithNoTests

# The host tests of the desk again on a headless GNOME desktop (mutter on
# Wayland, the program through XWayland). Their short form,
# tests/host/gnome.host.test.ts, is part of test-host.
test-gnome: build-test
	POMU_DESKTOP=gnome npx vitest run --project host tests/host/desk.host.test.ts tests/host/gnome.host.test.ts tests/host/touch.host.test.ts
	POMU_DESKTOP=gnome npx vitest run --project host tests/host/deskSenses.host.test.ts -t 'full-screen'

# Two owners' programs on two desktops against the relay and the auth
# stand-in, through a proxy that breaks the way between them: the pairing,
# delivery and presence scenarios and each fault (tests/pair). Their short
# form, tests/host/pair.host.test.ts, is part of test-host.
test-pair: build-test
	npx vitest run --project pair

# The relay is its own npm package; its tests run it in workerd on loopback.
test-relay: deps
	cd relay && npx tsc --noEmit -p tsconfig.json && npx tsc --noEmit -p test/tsconfig.json && npx vitest run

# The relay and the auth stand-in on loopback, for trying the cloud features.
relay: deps
	tools/run-relay.sh

bench: build build-test
	bench/run.sh

# The relay's figures alone (also part of `make bench`).
bench-relay: deps
	bench/relay.bench.sh

format:
	find src tests/host bench fuzz \( -name '*.cc' -o -name '*.h' \) | xargs clang-format -i

clean:
	rm -rf $(BUILD)
