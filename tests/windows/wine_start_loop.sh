#!/usr/bin/env bash
# Starts quavsongs.exe under Wine again and again, on several workers at
# once, and counts the runs that fail: how often Wine itself fails to start
# a program, which no single test run shows. Not part of the tests.
#
#   wine_start_loop.sh WINDOWS_BUILD LINUX_BUILD [RUNS [WORKERS [SECONDS]]]
#
# Each worker has its own folder of 50 songs and cycles through --version,
# export, check and a one-song change; every run has a time limit, and the
# loop stops after RUNS runs (default 2000) or SECONDS (default 600). Wine's
# errors of its memory layout are shown (WINEDEBUG as the tests set it).
# Start the session's wineserver first (wine_session.sh start PREFIX) and
# set WINEPREFIX; WINELOADERNOEXEC=1 runs Wine without its preloader.
set -euo pipefail
windows=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
runs=${3:-2000}
workers=${4:-5}
seconds=${5:-600}
export WINEDEBUG=-all,err+virtual WINEDLLOVERRIDES="mscoree,mshtml="
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the running wineserver}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
deadline=$(($(date +%s) + seconds))

worker() {
  local folder=$scratch/w$1 args status
  mkdir -p "$folder" && cd "$folder"
  "$linux/gensongs" 50 4242 SONGS.DAT
  for ((i = 1; i <= runs / workers; i++)); do
    [ "$(date +%s)" -lt "$deadline" ] || break
    case $((i % 4)) in
      0) args=(--version) ;;
      1) args=(export -o songs.csv) ;;
      2) args=(check --mark 4242) ;;
      *) args=(set 3 --title "Run $i") ;;
    esac
    status=0
    timeout 60 wine "$windows/quavsongs.exe" "${args[@]}" </dev/null >out.txt 2>err.txt || status=$?
    echo "$status" >>"$scratch/status"
    if [ "$status" != 0 ]; then
      echo "worker $1 run $i (${args[*]}): status $status: $(tr '\n' ' ' <err.txt | head -c 500)" \
        >>"$scratch/failures"
    fi
  done
}

for ((w = 1; w <= workers; w++)); do worker "$w" & done
wait
echo "runs by exit status:"
sort "$scratch/status" | uniq -c
[ ! -s "$scratch/failures" ] || cat "$scratch/failures"
