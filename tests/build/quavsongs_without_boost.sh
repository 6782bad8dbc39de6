#!/usr/bin/env bash
# quavsongs where Boost's headers are not found: a scratch build of this
# source tree with Boost hidden from CMake, of the quavsongs target alone, then
# the program run: --version, an export of a small SONGS.DAT (made by this
# build's quavsongs) and serve, which must say in one line that it was not built.
#
#   bash tests/build/quavsongs_without_boost.sh SOURCE_DIR CXX_COMPILER QUAVSONGS VERSION
# QUAV_JOBS sets the build's jobs (default 2, as on the CI machine).
# Exit status: 0 all as expected, 1 otherwise.
set -u
export LC_ALL=C PATH=/usr/local/bin:/usr/bin:/bin
source_dir=$(cd "${1:?usage: quavsongs_without_boost.sh SOURCE_DIR CXX QUAVSONGS VERSION}" && pwd) ||
  exit 1
compiler=$2
reference=$3
version=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/without-boost.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/songs"
fail() {
  echo "quavsongs without Boost: $*" >&2
  exit 1
}
run() {
  env -i PATH="$PATH" HOME="$scratch/home" LC_ALL=C.UTF-8 "$@"
}

# No build type: no optimisation, the quickest build of the one target.
run cmake -S "$source_dir" -B "$scratch/build" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Boost=TRUE -DQUAVEDIT_TESTS=OFF -DQUAVEDIT_BENCH=OFF \
  >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; fail "configure failed"; }
grep -q "Boost's headers not found" "$scratch/configure.log" ||
  fail "the configure step did not say Boost was not found"
[ ! -e "$scratch/build/web" ] || fail "the web editor was configured all the same"
run cmake --build "$scratch/build" --target quavsongs -j "${QUAV_JOBS:-2}" \
  >"$scratch/build.log" 2>&1 || { tail -50 "$scratch/build.log" >&2; fail "the build failed"; }
program=$scratch/build/quavsongs

shown=$(cd "$scratch/songs" && run "$program" --version) || fail "--version failed"
[ "$shown" = "quavsongs $version" ] || fail "--version printed \"$shown\""

printf 'level,title,clue,lyrics\r\n1,Paper Boats,folded news,float them down\r\n5,Bonus Round,last one,\r\n' \
  >"$scratch/songs/in.csv"
(cd "$scratch/songs" && run "$reference" import --mark 4242 in.csv >/dev/null) ||
  fail "the reference quavsongs could not make SONGS.DAT"
exported=$(cd "$scratch/songs" && run "$program" export --format csv | od -An -c | tr -s ' \n' ' ')
expected=$(printf 'number,level,title,clue,lyrics\r\n1,1,Paper Boats,folded news,float them down\r\n2,5,Bonus Round,last one,\r\n' |
  od -An -c | tr -s ' \n' ' ')
[ "$exported" = "$expected" ] || fail "export wrote:$exported"

# Bounded: a serve that was built after all would listen until stopped.
(cd "$scratch/songs" && run timeout 30 "$program" serve --port 0 >"$scratch/serve.out" 2>"$scratch/serve.err")
status=$?
[ "$status" -eq 1 ] || fail "serve exited with $status"
[ ! -s "$scratch/serve.out" ] || fail "serve wrote on standard output: $(cat "$scratch/serve.out")"
[ "$(cat "$scratch/serve.err")" = "quavsongs: serve was not built: this quavsongs was built without Boost's headers (libboost-dev), which the web editor needs" ] ||
  fail "serve said: $(cat "$scratch/serve.err")"
[ "$(wc -l <"$scratch/serve.err")" -eq 1 ] || fail "serve wrote more than one line"
echo "quavsongs without Boost: built, --version, export and serve as expected"
