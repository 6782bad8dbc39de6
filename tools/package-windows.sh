#!/usr/bin/env bash
# Cross-builds both programs for 64-bit Windows with MinGW-w64 and packs them
# as quavedit-VERSION-windows-x86_64.zip: quavedit.exe and quavsongs.exe (each
# one static program, nothing else to install), the README and the manual
# pages as plain text, with Windows line ends. What it needs is installed
# first when missing (tools/install-deps.sh windows).
#
#   bash tools/package-windows.sh [BUILD_DIR]   # default: build-windows
#
# Prints the path of the zip. QUAV_JOBS sets the build's jobs; with
# QUAV_WINDOWS_TESTS=ON the build also makes the Windows tests, which the
# Linux build's tests then run through Wine (tests/windows/), and with
# QUAV_WINDOWS_BENCH=ON the benchmark's floor (tools/bench.sh --windows).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh windows
build=${1:-build-windows}
jobs=${QUAV_JOBS:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUAVEDIT_TESTS="${QUAV_WINDOWS_TESTS:-OFF}" -DQUAVEDIT_BENCH="${QUAV_WINDOWS_BENCH:-OFF}" \
  >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

version=$(sed -n 's/^project(quavedit VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
name=quavedit-$version-windows-x86_64
stage=$build/$name
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
for program in quavedit quavsongs; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
done

# Notepad before Windows 10 shows a file of LF line ends as one line.
with_crlf() { sed 's/$/\r/'; }
with_crlf <README.md >"$stage/README.txt"
for page in quavedit quavsongs; do
  # The pages as a terminal shows them, without the overstrikes of bold.
  LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 -P-cbou "man/$page.1" | with_crlf >"$stage/$page.txt"
done

# Every file dated as the last commit, so the same tree makes the same zip.
stamp=$(TZ=UTC git log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M:%S UTC' 2>/dev/null ||
  date -u '+%Y-%m-%d %H:%M:%S UTC')
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip --mtime="$stamp" "$name")
echo "$build/$name.zip"
