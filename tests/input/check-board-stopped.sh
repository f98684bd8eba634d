#!/usr/bin/env bash
# A board check ended by a signal part-way (SIGTERM, SIGINT, SIGHUP) leaves on its standard
# output every line it had found, as a whole run prints them, and nothing after.
#   tests/input/check-board-stopped.sh PROGRAM
set -uo pipefail
program=$1
tmp=$(mktemp -d)
check_pid=""
# The program under test is ended on every path, also when this script is interrupted.
cleanup() {
  if [ -n "$check_pid" ]; then
    kill -KILL "$check_pid" 2>/dev/null
    wait "$check_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# shellcheck source=tests/input/report.sh
source "$(dirname "$0")/report.sh"

# stopped NAME SIGNAL: a board check on the virtual board whose transfers take a second
# each (slow-busy), sent SIGNAL once every line before the transfers is out, dies of it and
# has printed exactly those lines, as the whole run below prints them. A second of the
# bridge's own waiting lies between the last line read and the next: the signal lands in it
# however busy the machine, which slows the check as much as this script.
args=(--virtual-board --virtual-fault slow-busy --check-board)
timeout 60 "$program" "${args[@]}" >"$tmp/whole" 2>"$tmp/err" </dev/null
mapfile -t whole <"$tmp/whole"
before_transfers=0
while [ "$before_transfers" -lt "${#whole[@]}" ] &&
  [[ ${whole[$before_transfers]} != *"transfer on GP0"* ]]; do
  before_transfers=$((before_transfers + 1))
done
if [ "$before_transfers" -lt 3 ] || [ "$before_transfers" -ge "${#whole[@]}" ]; then
  report "a whole slow board check" " no transfer line after the first facts;"
  sed 's/^/  out: /' "$tmp/whole" >&2
fi

stopped() {
  local name=$1 signal=$2
  # Job control: the check gets the signals' default actions, not the background's ignored
  # SIGINT, as when run from a terminal.
  set -m
  mkfifo "$tmp/out"
  "$program" "${args[@]}" >"$tmp/out" 2>"$tmp/err" </dev/null &
  check_pid=$!
  set +m
  local problem="" line read_lines=()
  exec {lines}<"$tmp/out"
  while [ "${#read_lines[@]}" -lt "$before_transfers" ] &&
    IFS= read -r -t 60 line <&"$lines"; do
    read_lines+=("$line")
  done
  kill "-$signal" "$check_pid"
  local status=0
  wait "$check_pid" || status=$?
  check_pid=""
  while IFS= read -r -t 60 line <&"$lines"; do
    read_lines+=("$line")
  done
  exec {lines}<&-
  rm -f "$tmp/out"
  local number
  number=$(kill -l "$signal")
  [ "$status" -eq $((128 + number)) ] || problem+=" exit $status, not $((128 + number));"
  [ "${#read_lines[@]}" -eq "$before_transfers" ] ||
    problem+=" ${#read_lines[@]} lines, not the $before_transfers before the transfers;"
  local i
  for ((i = 0; i < ${#read_lines[@]} && i < before_transfers; i++)); do
    [ "${read_lines[$i]}" = "${whole[$i]}" ] || problem+=" line $((i + 1)) differs;"
  done
  if [ -n "$problem" ]; then
    printf '  out: %s\n' "${read_lines[@]}" >&2
  fi
  report "$name" "$problem"
}

if [ "$before_transfers" -ge 3 ] && [ "$before_transfers" -lt "${#whole[@]}" ]; then
  for signal in TERM INT HUP; do
    stopped "--check-board ended by SIG$signal part-way keeps its lines" "$signal"
  done
fi
[ "$failures" -eq 0 ]
