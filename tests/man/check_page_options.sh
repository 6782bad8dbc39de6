#!/usr/bin/env bash
# Checks that the manual page of quavsongs names every option its --help
# lists, and every option each subcommand's --help lists, so the page cannot
# fall behind the program.
#
#   bash tests/man/check_page_options.sh QUAVSONGS PAGE
# Exit status: 0 all there, 1 an option missing or a --help that failed,
# 77 no groff to render the page with.
set -u
export LC_ALL=C PATH=/usr/bin:/bin

program=${1:-}
page=${2:-}

if [ -z "$page" ]; then
  echo "usage: check_page_options.sh QUAVSONGS PAGE" >&2
  exit 2
fi
if [ ! -x "$program" ]; then
  echo "$program: not an executable program" >&2
  exit 1
fi
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed: the page cannot be rendered" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quavsongs-page.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# The page as a reader sees it: plain ASCII, no hyphenation, lines long
# enough that no option is broken across two.
if ! groff -man -Tascii -P-cbou -rHY=0 -rLL=5000n "$page" >"$work/page.txt" 2>"$work/groff.err"; then
  echo "$page: groff failed:" >&2
  cat "$work/groff.err" >&2
  exit 1
fi

failed=0
checked=0
# One --help output: every option token it shows, each looked up in the page
# as a whole word.
check_help() {
  label=$1
  shift
  if ! "$program" "$@" --help >"$work/help.txt" 2>&1; then
    echo "$label --help failed:" >&2
    cat "$work/help.txt" >&2
    failed=1
    return
  fi
  options=$(grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' "$work/help.txt" |
    sed -E 's/^[^-]+//' | sort -u)
  if [ -z "$options" ]; then
    echo "$label --help lists no options:" >&2
    cat "$work/help.txt" >&2
    failed=1
    return
  fi
  for option in $options; do
    checked=$((checked + 1))
    if grep -qE -- "(^|[^[:alnum:]-])${option}([^[:alnum:]-]|\$)" "$work/page.txt"; then
      echo "$label: $option is in the page"
    else
      echo "$label --help lists $option, the manual page does not" >&2
      failed=1
    fi
  done
}

check_help quavsongs
# The subcommands are the lines of the help's "Commands:" list, so a new one
# is checked as soon as the program has it.
subcommands=$("$program" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
if [ -z "$subcommands" ]; then
  echo "quavsongs --help lists no commands" >&2
  failed=1
fi
for subcommand in $subcommands; do
  if ! grep -qE "(^|[^[:alnum:]-])${subcommand}([^[:alnum:]-]|\$)" "$work/page.txt"; then
    echo "the manual page does not describe the subcommand $subcommand" >&2
    failed=1
  fi
  check_help "quavsongs $subcommand" "$subcommand"
done
echo "$checked options compared with $page"
exit $failed
