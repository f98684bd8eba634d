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
for option in "--virtual-board" "--spi-log FILE" "--expected-display" "--check-board" "--version" \
  "--help"; do
  expect "--help names $option" 0 "^  $option " "" --help
done
expect "--help names --virtual-fault" 0 "^  --virtual-fault NAME\$" "" --help
expect "--help gives the board check's exit codes" 0 "^2 no bridge could be opened" "" --help
expect "--version prints the version" 0 "^vt441x-tester $version\$" "" --version
expect "an unknown option is refused" 2 "" "$usage" --no-such-option
expect "the refusal names the option" 2 "" 'unknown option "--no-such-option"' --no-such-option
expect "--spi-log without a file is refused" 2 "" "--spi-log needs a file name" --spi-log
expect "a Qt option is not taken either" 2 "" "$usage" -platform offscreen
expect "the board check holds on the virtual board" 0 "^board check ok: all [0-9]+ facts hold\$" "" \
  --virtual-board --check-board
expect "the board check finds a lying bridge" 1 "^DIFFERS  bit rate applied" "" \
  --virtual-board --virtual-fault lying-bit-rate --check-board
expect "a virtual fault needs the virtual board" 2 "" "works with --virtual-board only" \
  --virtual-fault slow-busy

[ "$failures" -eq 0 ]
