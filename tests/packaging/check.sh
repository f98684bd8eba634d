# shellcheck shell=bash
# Sourced by the checks of this folder. `check WHAT COMMAND...` runs COMMAND and prints
# "ok   WHAT", or "FAIL WHAT" on the standard error and counts it in `failures`; a script
# ends with `[ "$failures" -eq 0 ]`.
failures=0

check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what" >&2
    failures=$((failures + 1))
  fi
}
