#!/usr/bin/env bash
# The commands that print and end (--help, --version, --check-board) as a shell runs them
# with a standard output that cannot be written (a full device, a closed descriptor): they
# exit with 2 and say so once on the standard error.
#   tests/input/standard-output.sh PROGRAM
set -uo pipefail
program=$1
tmp=$(mktemp -d)
# Each run is bounded by timeout, which ends the program should it hang.
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/input/report.sh
source "$(dirname "$0")/report.sh"

# unwritable NAME TARGET REASON ARGS...: the program run with ARGS and its standard output
# on TARGET (a file to write to, or "closed") ends with 2 and says, on one line of the
# standard error and nothing else there, that it cannot write there and why (REASON, a
# pattern).
unwritable() {
  local name=$1 target=$2 reason=$3
  shift 3
  local status=0
  if [ "$target" = closed ]; then
    timeout 60 "$program" "$@" >&- 2>"$tmp/err" </dev/null || status=$?
  else
    timeout 60 "$program" "$@" >"$target" 2>"$tmp/err" </dev/null || status=$?
  fi
  local problem=""
  [ "$status" -eq 2 ] || problem+=" exit $status, not 2;"
  local said="vt441x-tester: cannot write to the standard output: $reason"
  # shellcheck disable=SC2053  # REASON is a pattern
  [[ $(cat "$tmp/err") == $said && $(wc -l <"$tmp/err") -eq 1 ]] ||
    problem+=" the standard error is not just the line \"$said\";"
  report "$name" "$problem"
}

full="No space left on device"
# Whatever the words: a closed descriptor may stay closed or be given /dev/null at start.
closed="*"
for target in /dev/full closed; do
  reason=$full
  [ "$target" = closed ] && reason=$closed
  unwritable "--help on $target" "$target" "$reason" --help
  unwritable "--version on $target" "$target" "$reason" --version
  unwritable "--check-board on $target" "$target" "$reason" --virtual-board --check-board
  unwritable "--check-board of a lying bridge on $target" "$target" "$reason" \
    --virtual-board --virtual-fault lying-bit-rate --check-board
done

[ "$failures" -eq 0 ]
