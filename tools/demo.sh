#!/usr/bin/env bash
# Builds both programs (tests and benchmarks off, so a compiler, make and CMake
# are all it needs, and it installs those when missing) and starts quavedit on
# the demo folder. A demo folder without a song file first gets the twenty
# sample songs of demo/songs.csv, so the listing has something to show.
# QUAV_JOBS sets the build's jobs (default: every CPU).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh demo
jobs=${QUAV_JOBS:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DQUAVEDIT_TESTS=OFF -DQUAVEDIT_BENCH=OFF >/dev/null
cmake --build build-demo -j "$jobs"
cd demo
# The programs match the name ignoring case, as the game's machine does; the
# bracket makes the name a pattern, which nocaseglob then matches in any case.
shopt -s nocaseglob nullglob
song_files=([S]ONGS.DAT)
shopt -u nocaseglob nullglob
if [ ${#song_files[@]} -eq 0 ]; then
  echo "demo: no song file yet; importing the 20 sample songs of demo/songs.csv into demo/SONGS.DAT"
  ../build-demo/quavsongs import --config QUAV.CFG songs.csv
fi
exec ../build-demo/quavedit QUAV.CFG
