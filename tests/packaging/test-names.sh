#!/usr/bin/env bash
# The names ctest gives the gtest cases of a build are made of the cases' own words: a
# parameter that gtest cannot print shows as its raw bytes ("16-byte object <50-7D ...>"),
# pointers and heap addresses among them, which change from build to build and make names
# nobody can type. Read from the lists gtest_discover_tests wrote, so that no ctest runs
# inside the run (it would write over the run's own log).
#   tests/packaging/test-names.sh BUILD_DIR
set -uo pipefail
build=$1
lists=()
while IFS= read -r -d '' list; do
  lists+=("$list")
done < <(find "$build/tests" -name '*_tests.cmake' -print0)
if [ ${#lists[@]} -eq 0 ]; then
  echo "FAIL no test lists of gtest_discover_tests under $build/tests" >&2
  exit 1
fi
names=$(grep -ohE '^add_test\(\[=*\[[^]]*\]' "${lists[@]}")
count=$(wc -l <<<"$names")
if [ "$count" -lt 10 ]; then
  echo "FAIL only $count test names found in ${#lists[@]} lists" >&2
  exit 1
fi
raw=$(grep -E '[0-9]+-byte object <|0x[0-9a-fA-F]{9,}' <<<"$names")
if [ -n "$raw" ]; then
  echo "FAIL $(wc -l <<<"$raw") of $count test names hold a parameter's raw bytes or an" \
    "address; give its type a PrintTo and the cases a name generator:" >&2
  sed 's/^add_test(\[=*\[/  /; s/\]$//' <<<"$raw" >&2
  exit 1
fi
echo "ok   $count test names in ${#lists[@]} lists, none with raw bytes or addresses"
