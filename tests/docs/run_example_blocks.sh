#!/usr/bin/env bash
# Runs shell examples taken from the documentation, in order, in one shell, so
# that a PATH line or a file one example makes is there for the next, exactly
# as for a reader who types them one after another in one terminal. The
# shell starts in WORKDIR and must be there after every block: a block that
# changes directory does it in a subshell, ( cd DIR && ... ), or the reader's
# next command would run somewhere else. The first non-zero status ends the
# run, naming the block's place in its document; each block and what it
# printed are shown as it runs.
#
#   bash tests/docs/run_example_blocks.sh WORKDIR BLOCK...
# Each BLOCK is a file whose first line is "# FILE:LINE", then the example;
# beside it, BLOCK's name with .out for .sh, what it must print on standard
# output, when the document says; with .debian, it runs only where dpkg is;
# with .twice, it runs twice in a row and must do the same both times (a
# reader tries an example again).
# Standard input is /dev/null, so no example can wait for a reader.
set -u

workdir=$1
shift
script=$(mktemp "${TMPDIR:-/tmp}/example-blocks.XXXXXX") || exit 1
printed=$(mktemp "${TMPDIR:-/tmp}/example-printed.XXXXXX") || exit 1
trap 'rm -f "$script" "$printed"' EXIT

# The script's text: its $example_at and $? are for the script to expand.
# shellcheck disable=SC2016
{
  # -E: the ERR trap holds inside functions and subshells too.
  echo 'set -eEo pipefail'
  echo 'trap '\''echo "FAILED: the example at $example_at ended with status $?" >&2'\'' ERR'
  # Once, as the reader's terminal starts there.
  printf 'cd %q\n' "$workdir"
  echo 'example_home=$PWD'
  for block in "$@"; do
    # The script changes directory: every path it names is absolute.
    case $block in /*) ;; *) block=$PWD/$block ;; esac
    at=$(head -n 1 "$block" | sed 's/^# //')
    printf 'example_at=%q\n' "$at"
    # The example as the reader sees it, then what it prints.
    echo 'echo; echo "== $example_at"'
    echo "sed 's/^/\$ /' <<'QUAV_EXAMPLE_TEXT'"
    sed 1d "$block"
    echo 'QUAV_EXAMPLE_TEXT'
    expected=${block%.sh}.out
    runs=1
    [ -f "${block%.sh}.twice" ] && runs=2
    if [ -f "${block%.sh}.debian" ] && ! command -v dpkg >/dev/null 2>&1; then
      echo 'echo "(not run: it needs dpkg, and this is not a Debian system)"'
      runs=0
    fi
    for ((run = 1; run <= runs; run++)); do
      if [ "$run" -eq 2 ]; then
        echo 'echo "-- the same again: it must do the same"'
      fi
      if [ -f "$expected" ]; then
        # In braces, not a subshell, so what the example sets still carries on.
        printf '{\n'
        sed 1d "$block"
        printf '\n} >%q\n' "$printed"
        printf 'cat %q\n' "$printed"
        printf 'diff -u %q %q >&2 || { echo "FAILED: the example at $example_at printed other than its output block (diff above)" >&2; exit 1; }\n' "$expected" "$printed"
      else
        sed 1d "$block"
      fi
      echo
      # shellcheck disable=SC2016  # for the script to expand
      echo '[ "$PWD" = "$example_home" ] || { echo "FAILED: the example at $example_at left the shell in $PWD, not $example_home: a block that changes directory does it in a subshell, ( cd DIR && ... )" >&2; exit 1; }'
    done
  done
  echo 'echo; echo "every example ran"'
} >"$script"

bash "$script" </dev/null
