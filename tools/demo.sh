#!/usr/bin/env bash
# Builds the program and starts it on the demo folder (a config file, and the
# song file it makes as you add songs).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target quavedit
cd demo
exec ../build/quavedit QUAV.CFG
