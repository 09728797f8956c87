# Tabulink: `make run` sets up the machine, builds and starts Tabulink;
# `make test` sets up, builds and runs every test.

BUILD          := build
BUILD_SANITIZE := build-sanitize
BUILD_THREAD   := build-thread
JOBS           := $(shell nproc 2>/dev/null || echo 2)
PACKAGES       := cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-wayland libexpat1-dev libgraphviz-dev
# Tests that need these skip, saying so, when they are missing.
TEST_PACKAGES  := desktop-file-utils librsvg2-bin xvfb xauth python3-igraph python3-networkx python3-lxml python3-pandas
PEER_PACKAGES  := python3-igraph python3-networkx python3-pandas libexpat1-dev
CMAKE_FLAGS    := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULINK_WERROR=ON -DTABULINK_BENCH=ON
BUILD_FUZZ     := build-fuzz
FUZZ_PACKAGES  := clang libclang-rt-14-dev
FUZZ_SECONDS   := 60

# ctest names a skipped test but not its reason; skip_reasons reads the
# reasons back from the log of the build folder's last run (GoogleTest writes
# one between "...: Skipped" and "[  SKIPPED ]", before any trace) and lists
# them after the summary.
skip_reasons = awk '/^[0-9]+\/[0-9]+ Test: / { name = $$3 } \
	  /: Skipped$$/ { skipping = 1; reason = ""; next } \
	  skipping && /^\[  SKIPPED \]/ { lines[++count] = "  " name ": " reason; skipping = 0; next } \
	  /^Google Test trace:/ { skipping = skipping ? 2 : 0 } \
	  skipping == 1 { reason = reason (reason == "" ? "" : " ") $$0 } \
	  END { if (count > 0) { print "\nSkipped, and why:"; for (i = 1; i <= count; ++i) print lines[i] } }' \
	  $(1)/Testing/Temporary/LastTest.log

# run_tests(folder, environment): ctest over a build folder, then the skip
# reasons, keeping ctest's status.
run_tests = status=0; $(2) ctest --test-dir $(1) --output-on-failure -j $(JOBS) || status=$$?; \
	  $(call skip_reasons,$(1)); exit $$status

.PHONY: all deps configure build test run bench bench-peers test-sanitize test-thread fuzz clean

all: build

# Installs the Debian packages that are missing (as root), or prints the line
# that installs them and stops.
deps:
	@missing=""; \
	if command -v dpkg-query >/dev/null 2>&1; then \
	  for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	  done; \
	fi; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	  else \
	    echo "Tabulink needs these Debian packages:$$missing"; \
	    echo "Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(TEST_PACKAGES)" || echo "Without them, the tests that need them skip and say why."
	@$(call run_tests,$(BUILD))

run: build
	@./app/run.sh $(BUILD)

test-sanitize: deps
	cmake -S . -B $(BUILD_SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DTABULINK_WERROR=ON \
	  -DTABULINK_SANITIZE=ON -DTABULINK_WINDOW=OFF -DTABULINK_BENCH=OFF
	cmake --build $(BUILD_SANITIZE) -j $(JOBS)
	@$(call run_tests,$(BUILD_SANITIZE),ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/app/picture/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# The tests under ThreadSanitizer, which sees the worker pool's threads race;
# the process's pool is sized from the machine, so each test that compares
# thread counts gives pools of its own to the code it runs.
test-thread: deps
	cmake -S . -B $(BUILD_THREAD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DTABULINK_WERROR=ON \
	  -DTABULINK_SANITIZE_THREAD=ON -DTABULINK_WINDOW=OFF -DTABULINK_BENCH=OFF
	cmake --build $(BUILD_THREAD) -j $(JOBS)
	@$(call run_tests,$(BUILD_THREAD),TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/app/picture/tsan.supp)

# Builds the fuzz targets with clang and libFuzzer and runs each for
# FUZZ_SECONDS from its checked-in corpus; new inputs are kept in
# build/fuzz-corpus/, findings in build/fuzz-findings/.
fuzz: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULINK_WERROR=ON \
	  -DTABULINK_FUZZ=ON -DTABULINK_WINDOW=OFF -DTABULINK_BENCH=OFF
	cmake --build $(BUILD_FUZZ) --target tabulink_fuzzers -j $(JOBS)
	fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(BUILD)/fuzz-corpus $(BUILD)/fuzz-findings

# Builds and runs every benchmark; the rows land in build/bench/results.tsv.
# With TABULINK_BENCH_PEERS=1 (make bench-peers) the comparisons with the peer
# tools run too, and their table lands in build/bench/comparisons.md.
bench: build
	@rm -f $(BUILD)/bench/results.tsv $(BUILD)/bench/comparisons.md
	@for b in $(BUILD)/bench/*_bench; do \
	  echo "== $$b"; \
	  TABULINK_BENCH_RESULTS=$(abspath $(BUILD))/bench/results.tsv TABULINK_BENCH_DATA=$(abspath $(BUILD))/bench/data \
	    TABULINK_BENCH_PEERS=$(TABULINK_BENCH_PEERS) TABULINK_BENCH_COMPARISONS=$(TABULINK_BENCH_COMPARISONS) \
	    $$b || exit 1; \
	done
	@echo; echo "build/bench/results.tsv:"; \
	awk -F'\t' 'NR == 1 { printf "%-72s %12s %-6s %12s %8s\n", $$1, $$2, $$3, $$4, $$5; next } \
	  { printf "%-72s %12s %-6s %12s %8s\n", $$1, $$2, $$3, $$4, $$5 }' $(BUILD)/bench/results.tsv
	@if [ -f $(BUILD)/bench/comparisons.md ]; then echo; echo "build/bench/comparisons.md:"; cat $(BUILD)/bench/comparisons.md; fi

# Every benchmark, plus Tabulink side by side with the peer tools on the same
# files (python-igraph, networkx, expat), in three full comparisons whose
# medians are judged (TABULINK_BENCH_COMPARISONS=1 asks for one). The peer
# tools come from Debian: installed when missing (as root), or the line that
# installs them is printed and make stops.
bench-peers: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(PEER_PACKAGES)"
	@$(MAKE) --no-print-directory bench TABULINK_BENCH_PEERS=1 TABULINK_BENCH_COMPARISONS=$(or $(TABULINK_BENCH_COMPARISONS),3)

clean:
	rm -rf $(BUILD) $(BUILD_SANITIZE) $(BUILD_THREAD) $(BUILD_FUZZ)
