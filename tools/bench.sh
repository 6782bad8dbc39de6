#!/usr/bin/env bash
# Builds the benchmarks in a Release tree of their own (build-bench) and runs
# them: each figure and its floor, five repetitions interleaved at random so
# machine noise falls on both alike, then the table of medians and ratios.
# Extra arguments go to the benchmark program, e.g.
#   bash tools/bench.sh --benchmark_filter=List
# QUAV_BENCH_DIR names another build tree, QUAV_BENCH_JOBS the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUAV_BENCH_JOBS:-$(nproc 2>/dev/null || echo 2)}
tree=${QUAV_BENCH_DIR:-build-bench}

cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DQUAVEDIT_SANITIZE=OFF \
  -DQUAVEDIT_TESTS=OFF -DQUAVEDIT_BENCH=ON >/dev/null
cmake --build "$tree" -j "$jobs" --target quav_bench quavsongs gensongs
# getconf, not nproc: macOS has no nproc.
echo "machine: $(getconf _NPROCESSORS_ONLN) CPUs online"
"$tree"/quav_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true "$@"
# The web page's first draw and a search keystroke, timed in headless
# chromium (tools/install-deps.sh test installs it).
env -i PATH=/usr/bin:/bin HOME="$PWD/$tree" LC_ALL=C.UTF-8 /usr/bin/python3 tests/web/browser_test.py \
  "$tree/quavsongs" "$tree/gensongs" /dev/null --bench
