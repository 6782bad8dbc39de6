#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz (the whole program with
# the fuzzer's coverage, AddressSanitizer and UBSan) and runs every target at
# once, each for SECONDS seconds (default 60) from its committed seed corpus
# in tests/fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/,
# a failing input to build-fuzz/artifacts/<target>/ (named by its full path:
# the targets run each input inside a scratch directory).
#
#   bash tools/fuzz.sh          # the bounded run of the test command
#   bash tools/fuzz.sh 3600     # a longer run: an hour per target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
targets=(song_file_fuzzer keys_fuzzer interchange_fuzzer request_fuzzer exchange_fuzzer)
# The longest input each target is given. A function, not an associative
# array: the scripts keep to bash 3.2, the bash macOS ships.
max_len() {
  case $1 in
    song_file_fuzzer) echo 32768 ;;  # about 80 records
    *) echo 4096 ;;
  esac
}

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUAVEDIT_FUZZ=ON -DQUAVEDIT_TESTS=OFF -DQUAVEDIT_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
  "build-fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$PWD/build-fuzz/artifacts/$target/" \
    "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$target.log")
    echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no failure"
  else
    failed=1
    echo "fuzz $target FAILED; log build-fuzz/$target.log, input in build-fuzz/artifacts/$target/"
    tail -n 40 "build-fuzz/$target.log"
  fi
done
exit "$failed"
