#!/usr/bin/env bash
# One persistent wineserver for every Wine step of a test run, in a Wine
# prefix of the run's own.
#
#   wine_session.sh start PREFIX   # makes the prefix, starts the server
#   wine_session.sh stop PREFIX    # stops that server by its PID
#
# The server is started here, once, with its output sent to a file: one that
# Wine starts on demand inside a test inherits that test's pipes, and the
# test's reader then waits for the server's end (every step took 2.5 s
# rather than 50 ms). Every Wine call here has a time limit.
set -euo pipefail
action=${1:?usage: wine_session.sh start|stop PREFIX}
prefix=${2:?usage: wine_session.sh start|stop PREFIX}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

case "$action" in
  start)
    mkdir -p "$prefix"
    if [ -f "$prefix/wineserver.pid" ] && kill -0 "$(cat "$prefix/wineserver.pid")" 2>/dev/null; then
      exit 0  # still running from an earlier start
    fi
    # -f: in the foreground of its own session, so $! is the server itself.
    setsid wineserver -f -p </dev/null >"$prefix/wineserver.log" 2>&1 &
    echo $! >"$prefix/wineserver.pid"
    # The prefix made (or brought up to date) now, not inside the first test.
    timeout 300 wineboot -i </dev/null >"$prefix/wineboot.log" 2>&1
    echo "wine_session: wineserver $(cat "$prefix/wineserver.pid") for $prefix"
    ;;
  stop)
    [ -f "$prefix/wineserver.pid" ] || exit 0
    pid=$(cat "$prefix/wineserver.pid")
    rm -f "$prefix/wineserver.pid"
    kill -0 "$pid" 2>/dev/null || exit 0
    # Asked first to end its clients too (the prefix's services, which a
    # server killed outright leaves behind), then stopped by its PID.
    timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
    kill "$pid" 2>/dev/null || exit 0
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || exit 0
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    ;;
  *)
    echo "usage: wine_session.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
