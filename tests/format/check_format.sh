#!/usr/bin/env bash
# Every C++ source of the programs and their tests in the layout .clang-format
# describes, as clang-format (14, Debian bookworm's) writes it: the files that
# differ are listed with the command that lays them out.
#
#   bash tests/format/check_format.sh SOURCE_DIR
# Build trees (build*) and hidden folders are not sources.
# Exit status: 0 every file as clang-format writes it, 1 otherwise.
set -u
export LC_ALL=C PATH=/usr/local/bin:/usr/bin:/bin
source_dir=${1:?usage: check_format.sh SOURCE_DIR}
cd "$source_dir" || exit 1
formatter=$(command -v clang-format-14 || command -v clang-format) || {
  echo "check_format: clang-format not found (bash tools/install-deps.sh test installs it)" >&2
  exit 1
}

checked=0
differ=()
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("${file#./}")
done < <(find . \( -name 'build*' -o \( -name '.*' ! -name . \) \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [ "$checked" -eq 0 ]; then
  echo "check_format: no C++ sources under $source_dir" >&2
  exit 1
fi
if [ "${#differ[@]}" -gt 0 ]; then
  echo "check_format: ${#differ[@]} of $checked files are not laid out as clang-format writes them:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "lay them out with: $formatter -i FILE..." >&2
  exit 1
fi
echo "check_format: all $checked files laid out as clang-format writes them"
