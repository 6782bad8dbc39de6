#!/usr/bin/env bash
# Builds the benchmarks in a Release tree of their own (build-bench) and runs
# them: each figure and its floor, five repetitions interleaved at random so
# machine noise falls on both alike, then the table of medians and ratios.
# Extra arguments go to the benchmark program, e.g.
#   bash tools/bench.sh --benchmark_filter=List
# QUAV_BENCH_DIR names another build tree, QUAV_BENCH_JOBS the build's jobs.
#
#   bash tools/bench.sh --windows [ARGS]
# runs instead the whole-process figures of quavsongs beside the Windows
# build's quavsongs.exe (the zip's, cross-built by tools/package-windows.sh
# into BUILD/windows) under Wine, on the same files in the same run, each with
# its floor, and prints them as a table with Wine's start-up on its own. One
# wineserver serves the run (tests/windows/wine_session.sh), stopped by its
# PID at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUAV_BENCH_JOBS:-$(nproc 2>/dev/null || echo 2)}
tree=${QUAV_BENCH_DIR:-build-bench}
windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
fi

cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DQUAVEDIT_SANITIZE=OFF \
  -DQUAVEDIT_TESTS=OFF -DQUAVEDIT_BENCH=ON >/dev/null
cmake --build "$tree" -j "$jobs" --target quav_bench quavsongs gensongs

if $windows; then
  QUAV_JOBS=$jobs QUAV_WINDOWS_BENCH=ON bash tools/package-windows.sh "$tree/windows" >/dev/null
  # The programs as the zip has them (stripped), in a folder of their own.
  run=$PWD/$tree/windows-run
  mkdir -p "$run"
  cp "$tree"/windows/quavedit-*-windows-x86_64/quavsongs.exe "$run/"
  x86_64-w64-mingw32-strip -o "$run/quav_floor.exe" "$tree/windows/quav_floor.exe"
  prefix=$PWD/$tree/wine-prefix
  bash tests/windows/wine_session.sh start "$prefix"
  trap 'bash tests/windows/wine_session.sh stop "$prefix"' EXIT
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export QUAV_BENCH_WINDOWS=$run QUAV_BENCH_WINE
  QUAV_BENCH_WINE=$(command -v wine)
  echo "machine: $(getconf _NPROCESSORS_ONLN) CPUs online, $(wine --version)"
  "$tree"/quav_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    '--benchmark_filter=^BM_(Wine.*|QuavsongsVersion|Quavsongs(Export|Import)(Csv|Jsonl)|QuavsongsSetWithHistory|Floor(Export|Import)(Csv|Jsonl)|FloorOneSongChange)(/.*)?$' \
    "$@"
  exit 0
fi
# getconf, not nproc: macOS has no nproc.
echo "machine: $(getconf _NPROCESSORS_ONLN) CPUs online"
"$tree"/quav_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true "$@"
# The web page's first draw and a search keystroke, timed in headless
# chromium (tools/install-deps.sh test installs it).
env -i PATH=/usr/bin:/bin HOME="$PWD/$tree" LC_ALL=C.UTF-8 /usr/bin/python3 tests/web/browser_test.py \
  "$tree/quavsongs" "$tree/gensongs" /dev/null --bench
