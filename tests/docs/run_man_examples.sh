#!/usr/bin/env bash
# Runs the EXAMPLES of manual pages, page after page and in order, with the
# built programs on PATH, in a scratch copy of the demo folder (a
# configuration file QUAV.CFG and song lists, no song file yet) as the
# current directory, in a clean environment.
#
#   bash tests/docs/run_man_examples.sh BUILD_DIR DEMO_DIR PAGE...
# Exit status: 0 every example ran, 1 one failed or a page had none.
set -u
export LC_ALL=C PATH=/usr/local/bin:/usr/bin:/bin
build_dir=$(cd "$1" && pwd) || exit 1
demo_dir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/man-examples.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/tmp" "$scratch/blocks"
cp -R "$demo_dir" "$scratch/work" || exit 1
rm -f "$scratch/work/SONGS.DAT" "$scratch/work/songs.Tmp"

index=0
for page in "$@"; do
  index=$((index + 1))
  bash "$here/extract_man_examples.sh" "$page" "$scratch/blocks" "$(printf '%02d' "$index")" || exit 1
done

env -i PATH="$build_dir:/usr/bin:/bin" HOME="$scratch/home" TMPDIR="$scratch/tmp" \
  LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=dumb \
  bash "$here/run_example_blocks.sh" "$scratch/work" "$scratch/blocks"/*.sh
