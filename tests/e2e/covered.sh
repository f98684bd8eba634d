#!/usr/bin/env bash
# A window covered whole by another does no work, as a minimized one, and catches up once
# uncovered: the program under Xvfb on the virtual board with the expected display, both
# ports on a demonstration, while windows of vt-xtool's cover the board's window, then the
# expected display too, then neither. In each stage, over the same number of transfers in
# the SPI log (not a span of time), the test counts each window's paints (Qt's painting log)
# and the main thread's CPU time (the kernel's, in nanoseconds).
#   tests/e2e/covered.sh PROGRAM XTOOL OUTDIR
# Every wait is bounded; the whole run takes some twenty seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Wide enough for the main window, the board's window and the expected display side by side:
# covering one covers nothing of another.
VT_SCREEN_SIZE=2900x1000
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/controls.sh
source "$here/controls.sh"

if [ $# -ne 3 ]; then
  echo "usage: $0 PROGRAM XTOOL OUTDIR" >&2
  exit 2
fi
program=$(realpath "$1")
xtool=$(realpath "$2")
out=$3/covered
mkdir -p "$out"
out=$(realpath "$out")
rm -f "$out"/*
spilog=$out/spi.log
paints=$out/program.log
EXPECTED_TITLE="预期显示"
STAGE_TRANSFERS=300  # what each stage counts over: two seconds or so of both demonstrations
SETTLE_TRANSFERS=40  # let pass after each change, so a look under way is not counted

program_pid=""
board_cover=""
expected_cover=""
end_cover() {  # PID: ends a cover, which takes its window with it
  if [ -n "$1" ] && vt_running "$1"; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
finish() {
  local status=$?
  end_cover "$board_cover"
  end_cover "$expected_cover"
  if [ -n "$program_pid" ] && vt_running "$program_pid"; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  vt_x_stop
  if [ "$status" -ne 0 ]; then
    echo "FAILED; the program's output and SPI log in $out" >&2
  fi
}
trap finish EXIT

fail() {
  echo "e2e covered: $*" >&2
  vt_shot "$out/failed.png" || true
  exit 1
}

transfers() { grep -c ' cs=' "$spilog" 2>/dev/null || true; }
# Qt's painting log names the window of each flush to the screen.
flushes() { grep -c "^qt.widgets.painting: Flushing .* of $1(" "$paints" 2>/dev/null || true; }
# The main thread's time on a CPU so far, in nanoseconds (its first field).
main_thread_ns() { cut -d' ' -f1 "/proc/$program_pid/task/$program_pid/schedstat"; }

# wait_transfers N: until N more transfers are in the SPI log.
wait_transfers() {
  local until=$(($(transfers) + $1))
  more() { vt_running "$program_pid" || fail "the program ended early"; [ "$(transfers)" -ge "$until" ]; }
  vt_poll 30 "$1 more transfers in the SPI log" more || fail "the demonstrations stalled"
}

# stage NAME: after the settling transfers, counts over STAGE_TRANSFERS: sets board, expected
# (each window's flushes) and ns (the main thread's nanoseconds per transfer).
stage() {
  wait_transfers "$SETTLE_TRANSFERS"
  local t0 ns0 b0 e0
  t0=$(transfers) ns0=$(main_thread_ns)
  b0=$(flushes virtualboard::VirtualBoardWindow) e0=$(flushes expected::ExpectedDisplayWindow)
  wait_transfers "$STAGE_TRANSFERS"
  local t=$(($(transfers) - t0))
  ns=$((($(main_thread_ns) - ns0) / t))
  board=$(($(flushes virtualboard::VirtualBoardWindow) - b0))
  expected=$(($(flushes expected::ExpectedDisplayWindow) - e0))
  echo "e2e covered: $1: $t transfers, flushes: board's window $board, expected display" \
    "$expected; main thread $ns ns a transfer"
}

# cover WINDOW VARIABLE: a cover over WINDOW, its PID in VARIABLE, once the server has it.
cover() {
  local -n pid=$2
  local told=$out/cover-$1.txt
  "$xtool" cover "$1" >"$told" 2>&1 &
  pid=$!
  covered() { vt_running "$pid" && grep -q '^covered$' "$told"; }
  vt_poll 10 "a cover over window $1" covered || fail "no cover over window $1"
}

vt_x_start "$out/xvfb.log" || fail "no X server"
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="qt.widgets.painting.info=true" \
  "$program" --virtual-board --expected-display --spi-log "$spilog" >"$paints" 2>&1 &
program_pid=$!
vt_wait_window "$VT_MAIN_TITLE" 20 >/dev/null || fail "the main window did not appear"
board_window=$(vt_wait_window "$VT_BOARD_TITLE" 10) || fail "the board's window did not appear"
expected_window=$(vt_wait_window "$EXPECTED_TITLE" 10) || fail "the expected display did not appear"
vt_poll 10 "the status to show connected" vt_connected "$xtool" || fail "not connected"
start_first_demo card1
start_first_demo card2

stage "both open"
{ [ "$board" -gt 0 ] && [ "$expected" -gt 0 ]; } ||
  fail "a window open was not painted (Qt's painting log not as this test reads it?)"
open_ns=$ns

cover "$board_window" board_cover
stage "the board's window covered"
[ "$board" -eq 0 ] || fail "the board's window was painted $board times under its cover"
[ "$expected" -gt 0 ] || fail "the expected display, not covered, was painted no more"

cover "$expected_window" expected_cover
stage "both covered"
{ [ "$board" -eq 0 ] && [ "$expected" -eq 0 ]; } ||
  fail "covered windows were painted: board's $board, expected display $expected"
covered_ns=$ns
# The windows' looks and paints are nearly all the main thread does: covered, a small part.
[ $((covered_ns * 4)) -lt "$open_ns" ] ||
  fail "the main thread took $covered_ns ns a transfer covered, $open_ns open: not a quarter"

end_cover "$board_cover"
end_cover "$expected_cover"
board_cover="" expected_cover=""
stage "both uncovered"
{ [ "$board" -gt 0 ] && [ "$expected" -gt 0 ]; } ||
  fail "uncovered windows were not painted again: board's $board, expected display $expected"
[ "$ns" -gt $((covered_ns * 4)) ] ||
  fail "the main thread took $ns ns a transfer uncovered, $covered_ns covered: no work again"
vt_shot "$out/uncovered.png"
echo "e2e covered: passed"
