# shellcheck shell=bash
# Sourced by the scripts here: report NAME PROBLEMS prints "ok   NAME", or "FAIL NAME:" with
# the problems and the program's standard error ($tmp/err, in the script's folder $tmp),
# and counts the failure.
failures=0
report() {
  local name=$1 problem=$2
  if [ -n "$problem" ]; then
    echo "FAIL $name:$problem" >&2
    # shellcheck disable=SC2154  # set by the script that sources this
    [ ! -s "$tmp/err" ] || sed 's/^/  err: /' "$tmp/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
