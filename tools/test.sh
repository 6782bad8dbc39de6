#!/usr/bin/env bash
# Builds everything and runs every test: once in the Release build, once with
# AddressSanitizer and UBSan (each also builds the Debian package and runs
# lintian on it, lints the manual pages, runs the README's and the pages'
# examples and prints through a private CUPS scheduler; the Release build
# also cross-builds for Windows and runs those tests under Wine, label
# "windows", which the sanitizer pass leaves out); then each fuzz
# target for a minute. What it needs is installed first when missing.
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
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE windows

# Bounded fuzzing from the committed seed corpora (a longer run: tools/fuzz.sh SECONDS).
bash tools/fuzz.sh 60
