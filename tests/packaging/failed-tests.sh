#!/usr/bin/env bash
# tools/setup.sh's vt_run_tests, as ./test runs it (under set -e), on a scratch project whose
# tests pass, fail, print a result line and have names with spaces: what the long tests
# reached is told whether or not a test failed; a failure names each failed test (only those
# of this run) with the line of ctest's log where its output begins, and the status is
# ctest's.
#   tests/packaging/failed-tests.sh SOURCE_DIR
set -uo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=tests/packaging/check.sh
source "$(dirname "$0")/check.sh"

# FAIL=ON: "bad" and the spaced name fail; FAIL=OFF: every test passes.
cat >"$scratch/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.19)
project(scratch NONE)
enable_testing()
option(FAIL "" ON)
if(FAIL)
  set(status 3)
else()
  set(status 0)
endif()
add_test(NAME good COMMAND sh -c "echo PASS 1 a scenario")
add_test(NAME bad COMMAND sh -c "echo output of bad; exit ${status}")
add_test(NAME bad.too COMMAND true)
add_test(NAME "a case  # GetParam() = x" COMMAND sh -c "exit ${status}")
PROJECT
build=$scratch/build

# run [CTEST_ARGS...]: ./test's way of calling vt_run_tests in $build; sets status, out, err.
run() {
  status=0
  bash -c 'set -euo pipefail; source "$1/tools/setup.sh"; vt_run_tests "$2" --parallel 2 "${@:3}"
    echo "after the tests"' run "$source" "$build" "$@" >"$scratch/out" 2>"$scratch/err" ||
    status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}

# told NAME: the failure list names NAME with the line where its output begins in the log.
told() {
  local line heading
  line=$(grep -F -- "  $1  (line " <<<"$err" | grep -oE '[0-9]+\)$' | tr -dc 0-9)
  [ -n "$line" ] || return 1
  heading=$(sed -n "${line}p" "$build/Testing/Temporary/LastTest.log")
  [[ $heading =~ ^[0-9]+/[0-9]+\ Testing:\ (.*)$ ]] && [ "${BASH_REMATCH[1]}" = "$1" ]
}

# lacks PATTERN TEXT: no line of TEXT matches the extended regular expression PATTERN.
lacks() {
  ! grep -qE -- "$1" <<<"$2"
}

cmake -S "$scratch" -B "$build" -DFAIL=ON >/dev/null || { echo "FAIL cmake" >&2; exit 1; }
run
check "a failed run returns ctest's failure status" test "$status" -eq 8
check "the caller stops on it" lacks "after the tests" "$out"
check "what the long tests reached is told after a failure too" grep -qx "PASS 1 a scenario" \
  <<<"$out"
check "the failure is told with its status" grep -q "^FAILED: 2 test(s), exit status 8" <<<"$err"
check "a failed test is named with the line where its output begins" told bad
check "a name with spaces is named whole" told "a case  # GetParam() = x"
check "no test that passed is named" lacks '^  (good|bad\.too) ' "$err"
check "the way to run them again is told" grep -qF "ctest --rerun-failed" <<<"$err"

# A run that fails before any test (here: none found) finds the list the run above left.
run --no-tests=error -R "^no such test$"
check "a run that found no test fails" test "$status" -ne 0
check "it says that no test is named" grep -q "named no failed test" <<<"$err"
check "it names no test an earlier run failed" lacks '^  (bad|a case) ' "$err"

cmake -S "$scratch" -B "$build" -DFAIL=OFF >/dev/null || { echo "FAIL cmake" >&2; exit 1; }
run
check "a run that passed returns 0 and the caller goes on" test "$status" -eq 0 -a \
  "$(tail -1 <<<"$out")" = "after the tests"
check "what the long tests reached is told" grep -qx "PASS 1 a scenario" <<<"$out"
check "nothing is told as failed" test -z "$err"

[ "$failures" -eq 0 ]
