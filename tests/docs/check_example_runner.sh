#!/usr/bin/env bash
# Checks the rules the README's examples are run by, on small documents of
# their own: one shell for every block, so what one block sets is there for
# the next; a block that leaves the shell in another directory fails, as the
# reader's next command would run there; a block marked "twice" runs again
# and must print the same.
#
#   bash tests/docs/check_example_runner.sh
# Exit status: 0 every case behaved, 1 one did not.
set -u
export LC_ALL=C PATH=/usr/bin:/bin
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/example-runner.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

failed=0
# check NAME STATUS WANTED: the document on standard input, run; its exit
# status must be STATUS and its standard error must hold WANTED.
check() {
  local name=$1 status=$2 wanted=$3 case_dir="$scratch/$1"
  mkdir -p "$case_dir/work" "$case_dir/blocks"
  cat >"$case_dir/README.md"
  bash "$here/extract_markdown_examples.sh" "$case_dir/README.md" "$case_dir/blocks" >/dev/null ||
    { echo "$name: the examples could not be extracted" >&2; failed=1; return; }
  (cd "$case_dir" && TMPDIR="$case_dir" bash "$here/run_example_blocks.sh" "$case_dir/work" \
    "$case_dir/blocks"/*.sh >"$case_dir/out" 2>"$case_dir/err")
  local got=$?
  if [ "$got" -ne "$status" ]; then
    echo "$name: exit status $got, not $status; standard error:" >&2
    cat "$case_dir/err" >&2
    failed=1
  elif ! grep -qF -- "$wanted" "$case_dir/err" "$case_dir/out"; then
    echo "$name: no \"$wanted\" in what it printed:" >&2
    cat "$case_dir/out" "$case_dir/err" >&2
    failed=1
  fi
}

check one_shell 0 "every example ran" <<'DOC'
```sh
export GREETING=hello
```

```sh
test "$GREETING" = hello
```
DOC

check leaked_cd 1 "FAILED: the example at README.md:2 left the shell in" <<'DOC'
```sh
mkdir -p sub && cd sub
```

```sh
true
```
DOC

check cd_in_a_subshell 0 "every example ran" <<'DOC'
```sh
(mkdir -p sub && cd sub && touch made-there)
```

```sh
test -f sub/made-there
```
DOC

check twice_the_same 0 "the same again" <<'DOC'
```sh twice
rm -f count && echo x >>count && wc -l <count
```

```output
1
```
DOC

check twice_not_the_same 1 "printed other than its output block" <<'DOC'
```sh twice
echo x >>count && wc -l <count
```

```output
1
```
DOC

check twice_leaked_cd 1 "left the shell in" <<'DOC'
```sh twice
mkdir -p deeper && cd deeper
```
DOC

exit "$failed"
