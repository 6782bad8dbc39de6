#!/usr/bin/env bash
# Runs the steps of comparison_steps.txt with the Linux build's programs and,
# through Wine, with the Windows build's, each in a folder of its own made
# from the demo folder, and fails at the first step whose standard output,
# standard error, exit status or folder differs between the two by a byte.
#
#   compare_builds.sh LINUX_BUILD WINDOWS_BUILD SOURCE_DIR
#
# Wine runs with the persistent wineserver of tools/wine-session.sh when
# WINEPREFIX names its prefix; every Wine step has a time limit.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
steps=$source_dir/tests/windows/comparison_steps.txt
wine_limit=${QUAV_WINE_TIMEOUT:-60}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/linux" "$scratch/windows" "$scratch/home"
cp -R "$source_dir/demo/." "$scratch/linux/"
cp -R "$source_dir/demo/." "$scratch/windows/"

# The same plain environment for both, the locale UTF-8 as Windows's is.
base_env=(env -i PATH=/usr/bin:/bin HOME="$scratch/home" LC_ALL=C.UTF-8 TZ=UTC)
wine_env=("${base_env[@]}" WINEPREFIX="${WINEPREFIX:-$HOME/.wine}" WINEDEBUG=-all,err+virtual
  WINEDLLOVERRIDES="mscoree,mshtml=")

# run SIDE PROGRAM INPUT ARGS...: one step on one side; its output in
# $scratch/SIDE.out, .err and .status.
run() {
  local side=$1 program=$2 input=$3
  shift 3
  local folder=$scratch/$side
  local command
  if [ "$program" = shell ]; then
    command=("${base_env[@]}" bash -c "$*")
  elif [ "$side" = linux ]; then
    command=("${base_env[@]}" "$linux/$program" "$@")
  else
    command=("${wine_env[@]}" timeout "$wine_limit" wine "$windows/$program.exe" "$@")
  fi
  local status=0
  (
    cd "$folder"
    case "$input" in
      -) "${command[@]}" </dev/null ;;
      keys:*) printf '%b' "${input#keys:}" | "${command[@]}" ;;
      *) "${command[@]}" <"$input" ;;
    esac
  ) >"$scratch/$side.out" 2>"$scratch/$side.err" || status=$?
  echo "$status" >"$scratch/$side.status"
}

# Every file of a side's folder, named and dumped, in one listing.
folder_listing() {
  (cd "$scratch/$1" && find . -type f | LC_ALL=C sort | while read -r file; do
    echo "== $file"
    # The history's log holds the time, the user and the file system's
    # stamp of SONGS.DAT, which differ between any two runs; what it gives
    # back is compared by the undo and redo steps. The song files it keeps
    # whole beside the log are compared as every other file.
    case "$file" in ./SONGS.HIS/HISTORY.LOG) continue ;; esac
    od -An -c "$file"
  done)
}

number=0
failed=0
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  number=$((number + 1))
  program=$(echo "${line%%|*}" | xargs)
  rest=${line#*|}
  input=$(echo "${rest%%|*}" | sed 's/^ *//; s/ *$//')
  arguments=${rest#*|}
  if [ "$program" = shell ]; then
    set -- "$arguments"
  else
    eval "set -- $arguments"
  fi
  run linux "$program" "$input" "$@"
  run windows "$program" "$input" "$@"
  for part in out err status; do
    if ! cmp -s "$scratch/linux.$part" "$scratch/windows.$part"; then
      echo "step $number ($line): standard ${part} differs (Linux, then Windows):"
      diff <(od -An -c "$scratch/linux.$part") <(od -An -c "$scratch/windows.$part") | head -20
      failed=1
    fi
  done
  if ! diff <(folder_listing linux) <(folder_listing windows) >"$scratch/folders.diff"; then
    echo "step $number ($line): the folders differ (Linux <, Windows >):"
    head -20 "$scratch/folders.diff"
    failed=1
  fi
  [ "$failed" = 0 ] || exit 1
  if [ -n "${QUAV_COMPARE_SHOW:-}" ]; then cat "$scratch/linux.out" "$scratch/linux.err"; fi
  echo "step $number: same ($program $arguments, exit $(cat "$scratch/linux.status"))"
done <"$steps"
echo "compare_builds: $number steps, the same output, status and files on both"
