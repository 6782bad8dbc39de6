#!/usr/bin/env bash
# Writes each ```sh block of a Markdown file (not those marked "norun") to
# OUTDIR/NNN.sh, its first line "# FILE:LINE" naming where it starts.
#
#   bash tests/docs/extract_markdown_examples.sh FILE OUTDIR
# Exit status 1 when the file has no example or a block is not closed.
set -u
file=$1 outdir=$2
name=$(basename "$file")

awk -v out="$outdir" -v name="$name" '
  function fail(msg) { print name ":" NR ": " msg > "/dev/stderr"; bad = 1; exit 1 }
  inblock && /^```[[:space:]]*$/ { inblock = 0; if (target != "") close(target); next }
  inblock { if (target != "") print > target; next }
  /^```/ {
    info = substr($0, 4)
    inblock = 1; start = NR; target = ""
    split(info, words, /[[:space:]]+/)
    if (words[1] != "sh") { next }
    if (info ~ /(^|[[:space:]])norun([[:space:]]|$)/) { skipped++; next }
    count++
    target = sprintf("%s/%03d.sh", out, count)
    print "# " name ":" NR + 1 > target
    next
  }
  END {
    if (bad) exit 1
    if (inblock) { print name ":" start ": block not closed" > "/dev/stderr"; exit 1 }
    if (count == 0) { print name ": no ```sh example" > "/dev/stderr"; exit 1 }
    printf "%s: %d examples to run, %d marked norun\n", name, count, skipped + 0
  }
' "$file"
