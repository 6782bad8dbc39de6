#!/usr/bin/env bash
# The Windows zip as a user unpacks it: exactly the two programs, the README
# and the two manual pages as text with Windows line ends, in one folder
# named after the version; each program starts from there under Wine and
# depends on no DLL beyond Windows's own.
#
#   check_zip.sh ZIP VERSION
set -euo pipefail
zip=$1
version=$2
folder=quavedit-$version-windows-x86_64
limit=${QUAV_WINE_TIMEOUT:-60}
export WINEDEBUG=-all,err+virtual WINEDLLOVERRIDES="mscoree,mshtml="
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ "$(basename "$zip")" = "$folder.zip" ] || fail "the zip is named $(basename "$zip")"
unzip -q "$zip" -d "$scratch"
listing=$(cd "$scratch" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected="./$folder/README.txt ./$folder/quavedit.exe ./$folder/quavedit.txt ./$folder/quavsongs.exe ./$folder/quavsongs.txt "
[ "$listing" = "$expected" ] || fail "the zip holds: $listing"
cd "$scratch/$folder"

for text in README.txt quavedit.txt quavsongs.txt; do
  lines=$(wc -l <"$text")
  crlf=$(grep -c $'\r$' "$text" || true)
  [ "$lines" -gt 20 ] && [ "$lines" = "$crlf" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q $'^## On Windows\r$' README.txt || fail "README.txt has no Windows section"
for page in quavedit quavsongs; do
  grep -q $'^NAME\r$' "$page.txt" || fail "$page.txt is not the formatted page"
  # No overstrikes or escape sequences from the formatter.
  ! grep -q $'\b\|\033' "$page.txt" || fail "$page.txt holds control codes"
done

# Loaded as each program starts: the C runtime and kernel32 alone. Windows's
# other DLLs (sockets, the spooler, random bytes, the login name) are loaded
# at their first use (cmake/windows_delay_load.cmake): each one imported at
# the start costs every run under Wine milliseconds.
for program in quavedit quavsongs; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' |
    LC_ALL=C sort | tr '\n' ' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll " ] || fail "$program.exe loads as it starts: $dlls"
  # Every DLL the program names (those it loads later among them) is one of
  # Windows's own.
  for dll in $(grep -aoiE '[a-z0-9_-]+\.(dll|drv)' "$program.exe" | tr 'A-Z' 'a-z' | LC_ALL=C sort -u); do
    case "$dll" in
      kernel32.dll | advapi32.dll | msvcrt.dll | winspool.drv | ws2_32.dll | mswsock.dll | bcrypt.dll) ;;
      *) fail "$program.exe needs $dll, which Windows does not have" ;;
    esac
  done
done

[ "$(timeout "$limit" wine ./quavsongs.exe --version </dev/null)" = "quavsongs $version" ] ||
  fail "quavsongs.exe --version"
# quavedit without its configuration file says so and waits for a key.
out=$(printf ' ' | timeout "$limit" wine ./quavedit.exe NONE.CFG 2>&1)
[ "$out" = "$(printf 'Config file NONE.CFG not found. Program Terminated.\n         Press a key to continue')" ] ||
  fail "quavedit.exe NONE.CFG said: $out"
echo "check_zip: $folder.zip holds the two programs and three texts; both programs run"
