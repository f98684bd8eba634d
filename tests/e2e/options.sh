#!/usr/bin/env bash
# The program's options as a shell sees them: which stream, which exit code.
#   tests/e2e/options.sh PROGRAM VERSION [RUNNER...]
# RUNNER: the command that runs PROGRAM, with its arguments (wine for a Windows build).
set -uo pipefail
program=$1
version=$2
runner=("${@:3}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect NAME CODE STDOUT-PATTERN STDERR-PATTERN ARGS...: an empty pattern means the stream
# stays empty.
expect() {
  local name=$1 code=$2 out_pattern=$3 err_pattern=$4
  shift 4
  local status=0
  "${runner[@]}" "$program" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  local problem=""
  [ "$status" -eq "$code" ] || problem+=" exit $status, not $code;"
  if [ -z "$out_pattern" ]; then
    [ ! -s "$tmp/out" ] || problem+=" standard output not empty;"
  else
    grep -qE -e "$out_pattern" "$tmp/out" || problem+=" standard output lacks /$out_pattern/;"
  fi
  if [ -z "$err_pattern" ]; then
    [ ! -s "$tmp/err" ] || problem+=" standard error not empty;"
  else
    grep -qE -e "$err_pattern" "$tmp/err" || problem+=" standard error lacks /$err_pattern/;"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name:$problem" >&2
    sed 's/^/  out: /' "$tmp/out" >&2
    sed 's/^/  err: /' "$tmp/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

usage='^Usage: vt441x-tester \[OPTION\]'
expect "--help prints the usage" 0 "$usage" "" --help
for option in "--virtual-board" "--spi-log FILE" "--record FILE" "--check-board" \
  "--list-boards" "--serial SERIAL" "--version" "-h, --help"; do
  expect "--help names $option" 0 "^  $option " "" --help
done
expect "--help names --expected-display" 0 "^  --expected-display\$" "" --help
expect "-h prints the usage" 0 "$usage" "" -h
expect "--help names --virtual-fault" 0 "^  --virtual-fault NAME\$" "" --help
expect "--help gives the board check's exit codes" 0 "^2 no bridge could be opened" "" --help
expect "--version prints the version" 0 "^vt441x-tester $version\$" "" --version
pointer="^Try 'vt441x-tester --help' for more information.\$"
expect "an unknown option is refused" 2 "" "$pointer" --no-such-option
expect "the refusal names the option" 2 "" 'unknown option "--no-such-option"' --no-such-option
expect "--spi-log without a file is refused" 2 "" "--spi-log needs a file name" --spi-log
if "${runner[@]}" "$program" --no-such-option 2>&1 | grep -q "Usage:"; then
  echo "FAIL a refusal prints the whole usage" >&2
  failures=$((failures + 1))
fi
expect "a Qt option's value is not the program's argument" 0 "$usage" "" -style Fusion --help

# Without a display the window cannot open: a sentence, not Qt's abort. A display number no
# server answers on, and no platform chosen by the environment.
no_display() {
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:1234567 XDG_SESSION_TYPE= \
    timeout -k 5 60 "${runner[@]}" "$program" "$@"
}
status=0
if [ ${#runner[@]} -gt 0 ]; then
  # A Windows program under its runner: the system always has a display to open.
  echo "skip without a display: a Windows program always has one"
else
  no_display --virtual-board >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  if [ "$status" -ne 2 ] || ! grep -q "^vt441x-tester: no display can be opened (DISPLAY is \":1234567\"): .*--check-board and --script run without one\$" "$tmp/err" ||
    grep -q "Reinstalling" "$tmp/err"; then
    echo "FAIL without a display: exit $status" >&2
    sed 's/^/  err: /' "$tmp/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   without a display: a sentence and exit 2"
  fi
fi
# Qt's options reach Qt: the offscreen platform needs no display, so the window is painted
# (the start-up probe says so and ends the loop at once).
status=0
VT441X_PROBE=1 no_display --virtual-board -platform offscreen -reverse >"$tmp/out" 2>"$tmp/err" \
  </dev/null || status=$?
if [ "$status" -ne 0 ] || ! grep -q "^vt441x-tester probe: shown at" "$tmp/err"; then
  echo "FAIL -platform offscreen is passed to Qt: exit $status" >&2
  sed 's/^/  err: /' "$tmp/err" >&2
  failures=$((failures + 1))
else
  echo "ok   -platform offscreen is passed to Qt"
fi
expect "the board check holds on the virtual board" 0 "^board check ok: all [0-9]+ facts hold\$" "" \
  --virtual-board --check-board
expect "the board check finds a lying bridge" 1 "^DIFFERS  bit rate applied" "" \
  --virtual-board --virtual-fault lying-bit-rate --check-board
expect "the virtual board's bridge is listed" 0 \
  $'^0\tVB0000000001\tMCP2210 USB-SPI bridge \\(virtual board\\)\tvirtual:1\tyes$' "" \
  --virtual-board --list-boards
expect "the board check takes the bridge by its serial number" 0 \
  '^ok       serial number: expected present; the bridge reports "VB0000000001"$' "" \
  --virtual-board --serial VB0000000001 --check-board
expect "a serial number not attached is no bridge" 2 "" 'with serial number "X1" is attached' \
  --virtual-board --serial X1 --check-board
expect "a listing by a serial number not attached says so" 0 $'^index\tserial' \
  'no bridge 04d8:00de with serial number "X1" is attached' --virtual-board --serial X1 \
  --list-boards
expect "--record without a file is refused" 2 "" "--record needs a file name" --record
expect "a virtual fault needs the virtual board" 2 "" "works with --virtual-board only" \
  --virtual-fault slow-busy
# No board on USB (no test machine has one): the reason and what to do, on the standard error.
# Windows has the driver built in: no rule to install there, but another program may hold it.
next_step="install the udev rule .*"
[ ${#runner[@]} -eq 0 ] || next_step="close any other program that holds it"
status=0
"${runner[@]}" "$program" --check-board >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
if [ "$status" -ne 2 ]; then
  echo "skip --check-board without a board: a board answered (exit $status)"
else
  expect "--check-board without a board says what to do" 2 "" \
    "^vt441x-tester: board check: no bridge could be opened: .*; plug in the board, $next_step, or try --virtual-board\$" \
    --check-board
fi

[ "$failures" -eq 0 ]
