# Two commands on a fresh Debian machine: `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
WASM_BUILD ?= build-wasm
export NODE_PATH := /usr/share/nodejs
# A build folder keeps the generator it was first configured with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

.PHONY: all setup wasm wasm-tests web native build run test test-native test-web test-e2e lint clean

all: build

setup:
	@bash scripts/setup

# The engine as a WebAssembly module the interface imports.
wasm: setup
	@emcmake cmake -S . -B $(WASM_BUILD) $(call generator,$(WASM_BUILD)) -DCMAKE_BUILD_TYPE=Release \
	  -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(WASM_BUILD) --target orv_engine_wasm -j $(JOBS)
	@mkdir -p web/src/generated
	@cmp -s $(WASM_BUILD)/bin/orv_engine.mjs web/src/generated/orv_engine.mjs || \
	  cp $(WASM_BUILD)/bin/orv_engine.mjs web/src/generated/orv_engine.mjs

# The engine's GoogleTest suite as WebAssembly, run under node by CTest.
wasm-tests: wasm
	@cmake --build $(WASM_BUILD) --target orv_engine_tests_wasm -j $(JOBS)

web: wasm
	@cd web && npm run --silent build

# Every C++ target; the host embeds web/dist, so it comes after the web build.
native: web
	@cmake -S . -B $(BUILD) $(call generator,$(BUILD)) -DORV_ENGINE_WASM_MODULE=$(CURDIR)/$(WASM_BUILD)/bin/orv_engine.mjs \
	  -DORV_ENGINE_WASM_TESTS=$(CURDIR)/$(WASM_BUILD)/bin/orv_engine_tests.js >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	@bash scripts/run

test: build wasm-tests
	@bash scripts/test

lint:
	@cd web && npm run --silent lint && npm run --silent typecheck

clean:
	rm -rf $(BUILD) $(WASM_BUILD) web/dist web/src/generated
