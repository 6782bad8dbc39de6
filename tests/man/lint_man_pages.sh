#!/usr/bin/env bash
# Lints manual pages: groff with every warning enabled (or mandoc's lint when
# groff is absent). Any warning fails, as does a page that cannot be read.
#
#   bash tests/man/lint_man_pages.sh PAGE...
# Exit status: 0 clean, 1 a warning or error, 77 no formatter to lint with.
set -u
export LC_ALL=C PATH=/usr/bin:/bin

if [ $# -eq 0 ]; then
  echo "usage: lint_man_pages.sh PAGE..." >&2
  exit 2
fi
if command -v groff >/dev/null 2>&1; then
  linter=groff
elif command -v mandoc >/dev/null 2>&1; then
  linter=mandoc
else
  echo "neither groff nor mandoc is installed: nothing to lint with" >&2
  exit 77
fi

failed=0
for page in "$@"; do
  if [ ! -r "$page" ]; then
    echo "$page: cannot be read" >&2
    failed=1
    continue
  fi
  if [ "$linter" = groff ]; then
    report=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  else
    report=$(mandoc -T lint -W warning "$page" 2>&1)
  fi
  status=$?
  if [ $status -ne 0 ] || [ -n "$report" ]; then
    echo "$page: $linter reports (status $status):" >&2
    echo "$report" >&2
    failed=1
  else
    echo "$page: clean ($linter)"
  fi
done
exit $failed
