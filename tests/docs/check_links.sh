#!/usr/bin/env bash
# Checks that every relative link of Markdown files ([text](path), an anchor
# after # aside) names a file or folder that exists beside the document.
#
#   bash tests/docs/check_links.sh FILE...
# Exit status: 0 every link found, 1 one missing or a file unreadable.
set -u
export LC_ALL=C PATH=/usr/bin:/bin

failed=0
checked=0
for doc in "$@"; do
  if [ ! -r "$doc" ]; then
    echo "$doc: cannot be read" >&2
    failed=1
    continue
  fi
  dir=$(dirname "$doc")
  # One target a line: the part in parentheses after "](", up to ")" or a blank.
  targets=$(grep -oE '\]\([^) ]+' "$doc" | sed 's/^](//') || true
  for target in $targets; do
    case $target in
      http://* | https://* | mailto:* | '#'*) continue ;;
    esac
    path=${target%%#*}
    checked=$((checked + 1))
    if [ -e "$dir/$path" ]; then
      echo "$doc: $target found"
    else
      echo "$doc: links to $target, which does not exist" >&2
      failed=1
    fi
  done
done
echo "$checked links checked"
exit $failed
