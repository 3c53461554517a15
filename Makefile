# Quick start: `make run` and `make test`; `make bench` runs the benchmarks. Each installs
# missing Debian packages first. `make run` builds telmur-import alone and prints the example's
# hierarchies (FORMAT=json: its JSON; EXAMPLE=FILE: another document).
BUILD   ?= build
TYPE    ?= RelWithDebInfo
JOBS    ?= $(shell nproc)
EXAMPLE ?= examples/robot-arm.xml
FORMAT  ?= tree
BENCH_BUILD ?= build-perf

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@case "$(FORMAT)" in tree|json) ;; *) echo "make run: FORMAT is tree or json, not '$(FORMAT)'" >&2; exit 2;; esac
	@cmake --build $(BUILD) -j $(JOBS) --target telmur-import
	@$(BUILD)/bin/telmur-import $(if $(filter tree,$(FORMAT)),--tree) $(EXAMPLE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every benchmark program, from a Release build of its own; BENCH_ARGS go to each
# (for example BENCH_ARGS=--benchmark_filter=N:1000/).
bench: setup
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELMUR_TESTS=OFF $(CMAKE_ARGS) > /dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@failed=""; for program in $(BENCH_BUILD)/bin/telmur-bench-*; do \
	    echo "== $$program"; $$program $(BENCH_ARGS) || failed="$$failed $$program"; \
	done; \
	if [ -n "$$failed" ]; then echo "failed:$$failed"; exit 1; fi

clean:
	rm -rf $(BUILD)
