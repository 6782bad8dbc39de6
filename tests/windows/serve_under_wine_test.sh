#!/usr/bin/env bash
# quavsongs serve, the Windows build under Wine, on a real loopback socket:
# it prints its address and token, serves the page, refuses the API without
# the token and a request that is not HTTP, lists and adds songs (read back by
# the Linux build from the same SONGS.DAT), and stops on Ctrl-C (SIGINT,
# which Wine hands to the program as the console's Ctrl-C) with status 0.
#
#   serve_under_wine_test.sh WINDOWS_BUILD LINUX_BUILD SOURCE_DIR
set -euo pipefail
windows=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
limit=${QUAV_WINE_TIMEOUT:-60}
export WINEDEBUG=-all,err+virtual WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8

scratch=$(mktemp -d)
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cp "$source_dir/demo/songs.csv" "$source_dir/demo/QUAV.CFG" .
timeout "$limit" wine "$windows/quavsongs.exe" import --config QUAV.CFG songs.csv </dev/null >/dev/null

timeout "$limit" wine "$windows/quavsongs.exe" serve --port 0 </dev/null >serve.out 2>serve.err &
server=$!
for _ in $(seq 200); do
  [ -s serve.out ] && break
  sleep 0.1
done
address=$(head -1 serve.out)
case "$address" in
  http://127.0.0.1:*/#t=*) ;;
  *) fail "serve printed: $address $(cat serve.err)" ;;
esac
base=${address%%#*}
token=${address##*#t=}
port=${base#http://127.0.0.1:}
port=${port%/}

status_of() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$@"; }
[ "$(status_of "$base")" = 200 ] || fail "the page"
# Read whole before it is searched: grep -q leaving early would end curl by
# SIGPIPE, which pipefail takes for a failure.
page=$(curl -s --max-time 10 "$base")
grep -qi '<html' <<<"$page" || fail "the page is not HTML"
[ "$(status_of "${base}api/songs")" = 401 ] || fail "the API without the token"

# Not HTTP at all: a 4xx, and the server keeps serving.
answer=$(exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'NOT HTTP AT ALL\r\n\r\n' >&3
  timeout 10 head -1 <&3 || true)
case "$answer" in
  "HTTP/1.1 4"*) ;;
  *) fail "a request that is not HTTP was answered: $answer" ;;
esac

auth="Authorization: Bearer $token"
listing=$(curl -s --max-time 10 -H "$auth" "${base}api/songs")
case "$listing" in
  *'"count":20,'*) ;;
  *) fail "the listing: ${listing:0:200}" ;;
esac
[ "$(status_of -X POST -H "$auth" -H 'Content-Type: application/json' \
  -d '{"level":"Bonus","title":"Added under Wine"}' "${base}api/songs")" = 201 ] || fail "the add"
last=$("$linux/quavsongs" export | tail -1 | tr -d '\r')  # CSV rows end in CR LF
[ "$last" = "21,5,Added under Wine,," ] || fail "the Linux build reads the last song as: $last"

kill -INT "$server"
status=0
wait "$server" || status=$?
server=""
[ "$status" = 0 ] || fail "serve ended with status $status on Ctrl-C"
[ ! -s serve.err ] || fail "serve wrote: $(cat serve.err)"
echo "serve_under_wine_test: page, token, a bad request refused, listing and add; stopped by Ctrl-C with 0"
