#!/usr/bin/env bash
# Builds everything and runs every test in the Release build (that includes
# building the Debian package and running lintian on it, linting the manual
# pages, running the README's and the pages' examples and printing through a
# private CUPS scheduler); then again with AddressSanitizer and UBSan, leaving
# out the tests labelled release_only, in which sanitizers have nothing to
# judge; then each fuzz target for a minute. What it needs is installed first
# when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUAVEDIT_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUAVEDIT_SANITIZE=ON -DQUAVEDIT_TESTS=ON \
  -DQUAVEDIT_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --label-exclude release_only

# Bounded fuzzing from the committed seed corpora (a longer run: tools/fuzz.sh SECONDS).
bash tools/fuzz.sh 60
