#!/usr/bin/env bash
# The program as a process given an SPI log it cannot write: it says so on the standard
# error, naming the file and why, and goes on without the log: its window comes up on the
# virtual board and it ends normally.
#   tests/input/spi-log.sh PROGRAM
set -uo pipefail
program=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect NAME PATH REASON: the program started with --spi-log PATH.
expect() {
  local name=$1 path=$2 reason=$3
  local status=0
  # The start-up probe ends the message loop 300 ms after the window was first painted.
  QT_QPA_PLATFORM=offscreen VT441X_PROBE=300 timeout 60 \
    "$program" --virtual-board --spi-log "$path" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  local problem=""
  [ "$status" -eq 0 ] || problem+=" exit $status, not 0;"
  grep -qF "vt441x-tester: cannot write the SPI log file \"$path\": $reason; going on without the SPI log" \
    "$tmp/err" || problem+=" no clear message;"
  grep -q "probe: shown at" "$tmp/err" || problem+=" the window never came up;"
  if [ -n "$problem" ]; then
    echo "FAIL $name:$problem" >&2
    sed 's/^/  err: /' "$tmp/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

mkdir "$tmp/dir"
expect "a file in a folder that does not exist" "$tmp/no-such-folder/spi.log" \
  "No such file or directory"
expect "a folder" "$tmp/dir" "Is a directory"
[ "$failures" -eq 0 ]
