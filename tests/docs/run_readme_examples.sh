#!/usr/bin/env bash
# Runs every shell example of the README, in order, as a newcomer would after
# a fresh clone: in a scratch copy of the project's files (what git tracks, and
# new files not ignored, so no build tree and no song file come along), with a
# clean environment of its own.
#
#   bash tests/docs/run_readme_examples.sh SOURCE_DIR
#
# An example is a fenced block whose info string is "sh" at the start of a
# line. "```sh norun" marks one that is shown but not run, with the reason in
# the text beside it (the test command itself; a step that changes the system).
# Any other fence (```text, ```console) is not an example.
# Exit status: 0 every example ran, 1 one failed or none was found.
set -u
export LC_ALL=C PATH=/usr/local/bin:/usr/bin:/bin
source_dir=$(cd "${1:?usage: run_readme_examples.sh SOURCE_DIR}" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/readme-examples.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/project" "$scratch/home" "$scratch/tmp" "$scratch/blocks"

# The files a clone has: tracked ones still present, and new ones not ignored.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard) |
  while IFS= read -r -d '' file; do
    [ -e "$source_dir/$file" ] && printf '%s\0' "$file"
  done | (cd "$source_dir" && tar --null -T - -cf -) | (cd "$scratch/project" && tar -xf -) || {
  echo "cannot copy the project's files from $source_dir" >&2
  exit 1
}

bash "$here/extract_markdown_examples.sh" "$source_dir/README.md" "$scratch/blocks" || exit 1

# A clean environment: nothing from the caller's shell counts.
env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$scratch/home" \
  TMPDIR="$scratch/tmp" LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=dumb MANPAGER=cat PAGER=cat \
  QUAV_JOBS="${QUAV_JOBS:-4}" \
  bash "$here/run_example_blocks.sh" "$scratch/project" "$scratch/blocks"/*.sh
