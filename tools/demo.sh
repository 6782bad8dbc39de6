#!/usr/bin/env bash
# Builds both programs (tests and benchmarks off, so a compiler, make and CMake
# are all it needs, and it installs those when missing) and starts quavedit on
# the demo folder (a config file, a sample song list to import, and the song
# file it makes as you add songs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh demo
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DQUAVEDIT_TESTS=OFF -DQUAVEDIT_BENCH=OFF >/dev/null
cmake --build build-demo -j "$(nproc 2>/dev/null || echo 2)"
cd demo
exec ../build-demo/quavedit QUAV.CFG
