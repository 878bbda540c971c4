#!/bin/sh
# Runs a scenario in a fresh copy and compares the console, the exit status,
# checkwrite.dat, depth.mdt and every file of output/ byte for byte with the
# files kept under tests/golden/expected/NAME.
#
#   golden.sh BINARY SCENARIO_DIR NAME           compare
#   golden.sh --renew BINARY SCENARIO_DIR NAME   replace the kept files (on purpose only)
set -u
renew=0
if [ "${1:-}" = "--renew" ]; then renew=1; shift; fi
if [ $# -ne 3 ]; then
  echo "usage: golden.sh [--renew] BINARY SCENARIO_DIR NAME" >&2
  exit 2
fi
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") scenario=$2 name=$3
here=$(cd "$(dirname "$0")" && pwd)
kept=$here/expected/$name
work=$(mktemp -d "${TMPDIR:-/tmp}/vq_golden_$name.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# inputs only: the scenario's own files, a fresh empty output folder
for f in "$scenario"/*; do
  [ -f "$f" ] && cp "$f" "$work/"
done
rm -f "$work/checkwrite.dat" "$work/depth.mdt"
mkdir "$work/output"
run=$work/run
mkdir "$run"
(cd "$work" && "$binary" >"$run/stdout.txt" 2>"$run/stderr.txt"; echo $? >"$run/exit_status")
cp "$work/checkwrite.dat" "$work/depth.mdt" "$run/" 2>/dev/null
cp -r "$work/output" "$run/output"

if [ $renew = 1 ]; then
  rm -rf "$kept"
  mkdir -p "$(dirname "$kept")"
  cp -r "$run" "$kept"
  echo "golden: renewed $kept ($(find "$kept" -type f | wc -l) files)"
  exit 0
fi

if [ ! -d "$kept" ]; then
  echo "golden: no kept files for $name in $kept" >&2
  exit 1
fi
# the same set of files, and each file the same bytes
if ! diff -r -q "$kept" "$run" >"$work/diff.txt"; then
  echo "golden: $name differs from the kept results:" >&2
  head -20 "$work/diff.txt" >&2
  for f in $(cd "$kept" && find . -type f | sort); do
    if [ -f "$run/$f" ] && ! cmp -s "$kept/$f" "$run/$f"; then
      echo "first difference in $f:" >&2
      diff "$kept/$f" "$run/$f" | head -6 >&2
      break
    fi
  done
  exit 1
fi
echo "golden: $name identical ($(find "$kept" -type f | wc -l) files)"
