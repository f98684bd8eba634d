#!/usr/bin/env bash
# The English translation is complete and up to date: lupdate, run over the sources into a
# copy of the .ts file, finds no text that the file lacks, none it has in vain, and every
# text has its English.
#   tests/app/translation-complete.sh LUPDATE GENERATOR PROJECT_CMAKE TS_FILE
# GENERATOR and PROJECT_CMAKE: Qt's script and the file CMake wrote for `update_translations`,
# which name the sources that lupdate reads.
set -euo pipefail
lupdate=$1 generator=$2 project=$3 ts=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -DIN_FILE="$project" -DOUT_FILE="$work/project.json" -P "$generator" >/dev/null
cp "$ts" "$work/en.ts"
"$lupdate" -silent -project "$work/project.json" -locations none -no-obsolete \
  -ts "$work/en.ts" 2>"$work/lupdate.log" || { cat "$work/lupdate.log" >&2; exit 1; }

status=0
if ! diff -u "$ts" "$work/en.ts" >"$work/diff"; then
  echo "the .ts file is not up to date with the texts in the sources; run" >&2
  echo "  cmake --build <build dir> --target update_translations" >&2
  echo "and write the English of the new texts:" >&2
  cat "$work/diff" >&2
  status=1
fi
if grep -q 'type="unfinished"' "$work/en.ts"; then
  echo "texts without English:" >&2
  grep -B1 'type="unfinished"' "$work/en.ts" | grep '<source>' >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "every text has its English"
exit "$status"
