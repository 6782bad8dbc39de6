#!/usr/bin/env bash
# The layering check must fail on an include that reaches up or sideways, and
# name it; and pass on a tree that holds its layers. A small tree of its own,
# so the real tree's state does not decide the result.
set -euo pipefail
checker=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C PATH=/usr/bin:/bin HOME=$scratch
mkdir -p "$scratch/songfile" "$scratch/quavsongs" "$scratch/quavedit" "$scratch/platform/text"
printf '#pragma once\n' >"$scratch/quavsongs/command_line.h"
printf '#pragma once\n' >"$scratch/platform/text/utf8.h"
printf '#include "platform/text/utf8.h"\n#include <vector>\n' >"$scratch/songfile/song_store.cpp"
printf '#include "songfile/song_store.h"\n' >"$scratch/quavedit/main.cpp"

python3 "$checker" "$scratch" || { echo "FAIL: a sound tree was refused"; exit 1; }

cases=(
  'songfile/song_store.cpp|#include "quavsongs/command_line.h"|songfile may not include quavsongs/command_line.h'
  'quavedit/main.cpp|#include "quavsongs/command_line.h"|quavedit may not include quavsongs/command_line.h'
  'platform/text/utf8.h|#include "../../songfile/song_store.h"|platform/text may not include ../../songfile/song_store.h'
  'platform/text/utf8.h|#include <quav_version.h>|platform/text may not include the generated quav_version.h'
)
for case in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$case"
  cp "$scratch/$file" "$scratch/$file.sound"
  printf '%s\n' "$line" >>"$scratch/$file"
  if output=$(python3 "$checker" "$scratch"); then
    echo "FAIL: planted '$line' in $file passed"; exit 1
  fi
  grep -qF "$file:" <<<"$output" && grep -qF "$expected" <<<"$output" ||
    { echo "FAIL: planted '$line' in $file reported as: $output"; exit 1; }
  mv "$scratch/$file.sound" "$scratch/$file"
done
echo "every planted include refused"
