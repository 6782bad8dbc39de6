#!/usr/bin/env bash
# Writes each ```sh block of a Markdown file (not those marked "norun") to
# OUTDIR/NNN.sh, its first line "# FILE:LINE" naming where it starts. An
# ```output block right after one (blank lines between are allowed) is what
# the example must print on standard output, written to OUTDIR/NNN.out.
# "```sh debian" marks a step that needs dpkg (OUTDIR/NNN.debian); "```sh
# twice" one that must do the same when run again straight after
# (OUTDIR/NNN.twice).
#
#   bash tests/docs/extract_markdown_examples.sh FILE OUTDIR
# Exit status 1 when the file has no example, a block is not closed, or an
# output block follows no example.
set -u
file=$1 outdir=$2
name=$(basename "$file")

awk -v out="$outdir" -v name="$name" '
  function fail(msg) { print name ":" NR ": " msg > "/dev/stderr"; bad = 1; exit 1 }
  inblock && /^```[[:space:]]*$/ {
    inblock = 0
    if (target != "") close(target)
    # Only an example that runs may be followed by its output.
    followable = (kind == "example")
    next
  }
  inblock { if (target != "") print > target; next }
  /^```/ {
    info = substr($0, 4)
    inblock = 1; start = NR; target = ""; kind = "other"
    split(info, words, /[[:space:]]+/)
    if (words[1] == "output") {
      if (!followable) fail("an output block must follow a ```sh example")
      followable = 0
      kind = "output"
      target = sprintf("%s/%03d.out", out, count)
      printf "" > target
      next
    }
    if (words[1] != "sh") { next }
    if (info ~ /(^|[[:space:]])norun([[:space:]]|$)/) { skipped++; next }
    count++
    kind = "example"
    target = sprintf("%s/%03d.sh", out, count)
    print "# " name ":" NR + 1 > target
    # "debian": a step that needs dpkg, run only where it is.
    if (info ~ /(^|[[:space:]])debian([[:space:]]|$)/) {
      marker = sprintf("%s/%03d.debian", out, count); printf "" > marker; close(marker)
    }
    # "twice": run twice in a row, doing the same both times.
    if (info ~ /(^|[[:space:]])twice([[:space:]]|$)/) {
      marker = sprintf("%s/%03d.twice", out, count); printf "" > marker; close(marker)
    }
    next
  }
  # Between blocks: an output block follows its example across blank lines only.
  !/^[[:space:]]*$/ { followable = 0 }
  END {
    if (bad) exit 1
    if (inblock) { print name ":" start ": block not closed" > "/dev/stderr"; exit 1 }
    if (count == 0) { print name ": no ```sh example" > "/dev/stderr"; exit 1 }
    printf "%s: %d examples to run, %d marked norun\n", name, count, skipped + 0
  }
' "$file"
