#!/usr/bin/env bash
# A change made while another program holds SONGS.DAT open without sharing
# its replacement, as the game or DOSBox holds it on Windows: quavsongs and
# quavedit wait for it a moment, then stop with their message and status,
# SONGS.DAT unchanged and no songs.Tmp left, for every change that replaces
# the file (quavsongs's delete, import, import --replace, set, move and
# undo, quavedit's delete); once the holder lets go, the same change goes
# through. Run through Wine on the Windows build.
#
#   held_song_file_test.sh WINDOWS_BUILD SOURCE_DIR
set -euo pipefail
windows=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
limit=${QUAV_WINE_TIMEOUT:-60}
export WINEDEBUG=-all,err+virtual WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8

scratch=$(mktemp -d)
holder=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -z "$holder" ] || wait "$holder" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"
cp "$source_dir/demo/songs.csv" "$source_dir/demo/QUAV.CFG" .
win() { timeout "$limit" wine "$windows/$1.exe" "${@:2}"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

win quavsongs import --config QUAV.CFG songs.csv </dev/null >/dev/null
cp SONGS.DAT before.dat

# The holder keeps the file until its standard input, this script's
# descriptor 3, is closed.
mkfifo hold.in
win hold_file SONGS.DAT <hold.in >held.out 2>&1 &
holder=$!
exec 3>hold.in
for _ in $(seq 300); do
  grep -q held held.out 2>/dev/null && break
  sleep 0.1
done
grep -q held held.out || fail "the holder did not open SONGS.DAT: $(cat held.out)"

# Left behind by a failed change: the new file, or a removed name kept aside.
leftovers() { find . -maxdepth 1 -iname 'songs.tmp' -o -maxdepth 1 -name '*.quav-removed-*'; }

status=0
win quavsongs delete 1 </dev/null >out.txt 2>err.txt || status=$?
[ "$status" = 1 ] || fail "quavsongs delete while held: status $status, not 1"
expected="quavsongs: SONGS.DAT is open in another program; close it and try again"
[ "$(cat err.txt)" = "$expected" ] || fail "quavsongs said: $(cat err.txt)"
[ ! -s out.txt ] || fail "quavsongs wrote to standard output: $(cat out.txt)"
cmp -s SONGS.DAT before.dat || fail "SONGS.DAT changed while held"
[ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"

status=0
printf '31\rY 4' | win quavedit QUAV.CFG >menu.txt 2>&1 || status=$?
[ "$status" = 32 ] || fail "quavedit delete while held: status $status, not 32"
grep -q 'Runtime error 32 at DeleteSong' menu.txt || fail "quavedit said: $(tail -2 menu.txt)"
cmp -s SONGS.DAT before.dat || fail "SONGS.DAT changed while held by quavedit's delete"
[ -z "$(leftovers)" ] || fail "left behind by quavedit: $(leftovers)"

# Every other change that replaces SONGS.DAT, the same way.
while IFS= read -r change; do
  status=0
  eval "win quavsongs $change" </dev/null >out.txt 2>err.txt || status=$?
  [ "$status" = 1 ] && [ "$(cat err.txt)" = "$expected" ] ||
    fail "quavsongs $change while held: status $status, $(cat err.txt)"
  cmp -s SONGS.DAT before.dat || fail "SONGS.DAT changed by quavsongs $change while held"
  [ -z "$(leftovers)" ] || fail "left behind by quavsongs $change: $(leftovers)"
done <<'CHANGES'
import --replace --no-backup songs.csv
import songs.csv
set 2 --title 'Held Title'
move 3 1
undo
CHANGES

exec 3>&-
wait "$holder"
holder=""
win quavsongs delete 1 </dev/null >out.txt 2>err.txt || fail "delete after the holder let go: $(cat err.txt)"
[ "$(cat out.txt)" = "deleted song 1; SONGS.DAT now holds 19 songs" ] || fail "delete said: $(cat out.txt)"
[ -z "$(leftovers)" ] || fail "left behind after the delete: $(leftovers)"
echo "held_song_file_test: refused while held (quavsongs 1, quavedit 32), nothing changed or left; done once let go"
