#!/usr/bin/env bash
# Writes each example of a manual page's EXAMPLES section (the lines between
# .nf and .fi) to OUTDIR/PREFIX-NNN.sh as the reader sees it, its first line
# "# PAGE:LINE". An example after a comment line '.\" not run: REASON' (since
# the last example) is left out: an interactive session, a printer.
#
#   bash tests/docs/extract_man_examples.sh PAGE OUTDIR PREFIX
# Exit status 1 when the section has no example to run.
set -u
page=$1 outdir=$2 prefix=$3
name=$(basename "$page")

awk -v out="$outdir" -v prefix="$prefix" -v name="$name" '
  # The escapes the examples use, as the formatter shows them.
  function plain(line) {
    gsub(/\\-/, "-", line); gsub(/\\\(aq/, "\047", line); gsub(/\\\(dq/, "\"", line)
    gsub(/\\e/, "\\", line)
    return line
  }
  /^\.SH / { inexamples = ($0 ~ /^\.SH EXAMPLES/); next }
  !inexamples { next }
  /^\.\\" not run:/ { skipnext = 1; next }
  /^\.nf/ {
    inblock = 1
    if (skipnext) { skipped++; target = ""; skipnext = 0; next }
    count++
    target = sprintf("%s/%s-%03d.sh", out, prefix, count)
    print "# " name ":" NR + 1 > target
    next
  }
  /^\.fi/ { inblock = 0; if (target != "") close(target); target = ""; next }
  inblock && target != "" { print plain($0) > target }
  END {
    if (count == 0) { print name ": no example to run in EXAMPLES" > "/dev/stderr"; exit 1 }
    printf "%s: %d examples to run, %d marked not run\n", name, count, skipped + 0
  }
' "$page"
