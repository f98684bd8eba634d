#!/usr/bin/env bash
# The program as a process given an SPI log it cannot write: it says so on the standard
# error, naming the file and why, and goes on without the log: its window comes up on the
# virtual board and it ends normally. Given a FIFO that nobody reads, or the standard output,
# its window comes up as soon and it says nothing.
#   tests/input/spi-log.sh PROGRAM
set -uo pipefail
program=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# check NAME PATH [MESSAGE]: the program started with --spi-log PATH shows its window and
# ends with 0, saying MESSAGE on the standard error, or nothing of its own without one.
check() {
  local name=$1 path=$2 message=${3:-}
  local status=0
  # The start-up probe ends the message loop 300 ms after the window was first painted.
  QT_QPA_PLATFORM=offscreen VT441X_PROBE=300 timeout 60 \
    "$program" --virtual-board --spi-log "$path" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  local problem=""
  [ "$status" -eq 0 ] || problem+=" exit $status, not 0;"
  if [ -n "$message" ]; then
    grep -qF "$message" "$tmp/err" || problem+=" no clear message;"
  else
    ! grep -q "^vt441x-tester: " "$tmp/err" || problem+=" it complained;"
  fi
  grep -q "probe: shown at" "$tmp/err" || problem+=" the window never came up;"
  if [ -n "$problem" ]; then
    echo "FAIL $name:$problem" >&2
    sed 's/^/  err: /' "$tmp/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# refused NAME PATH REASON: the file cannot be written, for REASON.
refused() {
  check "$1" "$2" \
    "vt441x-tester: cannot write the SPI log file \"$2\": $3; going on without the SPI log"
}

mkdir "$tmp/dir"
refused "a file in a folder that does not exist" "$tmp/no-such-folder/spi.log" \
  "No such file or directory"
refused "a folder" "$tmp/dir" "Is a directory"
# A line break in the name is shown as \n, so the message stays one line and forges none.
check "a name with a line break" "$tmp/no-such-folder/spi.log
vt441x-tester: the SPI log is fine" "vt441x-tester: cannot write the SPI log file \
\"$tmp/no-such-folder/spi.log\\nvt441x-tester: the SPI log is fine\": No such file or directory"
mkfifo "$tmp/fifo"
check "a FIFO without a reader" "$tmp/fifo"
check "the standard output" -
[ "$failures" -eq 0 ]
