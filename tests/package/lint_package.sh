#!/usr/bin/env bash
# Runs lintian on the Debian package this build made: any error or warning
# fails; the informational tags are shown for the record.
#
#   bash tests/package/lint_package.sh PACKAGE_DIR VERSION
# Exit status: 0 clean, 1 an error or warning (or no package), 77 no lintian.
set -u
export LC_ALL=C.UTF-8 PATH=/usr/bin:/bin

package_dir=$1 version=$2
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed (tools/install-deps.sh test installs it): nothing to lint with" >&2
  exit 77
fi
arch=$(dpkg --print-architecture) || exit 1
deb="$package_dir/quavedit_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  echo "$deb was not made" >&2
  exit 1
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/lintian-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
# --display-info: the I: tags too, so the record shows everything lintian saw.
report=$(HOME="$home" lintian --display-info --tag-display-limit 0 "$deb" 2>&1)
status=$?
echo "lintian $(lintian --print-version) on $(basename "$deb"):"
if [ -n "$report" ]; then echo "$report"; else echo "(no tags)"; fi
if [ $status -ne 0 ] || echo "$report" | grep -qE '^[EW]: '; then
  echo "lintian reports errors or warnings (status $status)" >&2
  exit 1
fi
