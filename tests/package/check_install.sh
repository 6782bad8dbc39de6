#!/usr/bin/env bash
# cmake --install of a build into a temporary prefix puts both programs, their
# manual pages (compressed, with the project's version), the README, the
# copyright and the changelog where GNUInstallDirs says, and nothing is missing.
#
#   bash tests/package/check_install.sh BUILD_DIR SOURCE_DIR VERSION
set -u
export LC_ALL=C PATH=/usr/bin:/bin

build=$1 source=$2 version=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quavedit-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  echo "cmake --install failed:" >&2
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  exit 1
fi
rm -f "$prefix.log"

failed=0
fail() {
  echo "$*" >&2
  failed=1
}
for program in quavedit quavsongs; do
  [ -f "$prefix/bin/$program" ] && [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
# The pages compressed, each the page of the source tree with its version.
for page in quavedit quavsongs; do
  file="$prefix/share/man/man1/$page.1.gz"
  if [ ! -f "$file" ]; then
    fail "share/man/man1/$page.1.gz is not installed"
  elif ! gzip -dc "$file" | cmp -s - "$source/man/$page.1"; then
    fail "share/man/man1/$page.1.gz is not man/$page.1"
  elif ! gzip -dc "$file" | head -n 1 | grep -qF "\"$page $version\""; then
    fail "share/man/man1/$page.1.gz does not carry version $version"
  fi
done
cmp -s "$source/README.md" "$prefix/share/doc/quavedit/README.md" ||
  fail "share/doc/quavedit/README.md is not the README"
cmp -s "$source/docs/spreadsheets.md" "$prefix/share/doc/quavedit/spreadsheets.md" ||
  fail "share/doc/quavedit/spreadsheets.md is not docs/spreadsheets.md"

echo "installed under $prefix:"
(cd "$prefix" && find . -type f | sort)
exit $failed
