#!/usr/bin/env bash
# The program in a real window when what is around it misbehaves, a demonstration running:
# closing the window ends the process with 0 within 2 s behind a bridge that answers slowly
# or lies and behind an SPI log whose reader stopped reading, and a pipe whose reader went
# away (| head) does not end the program.
#   tests/e2e/edges.sh PROGRAM XTOOL OUTDIR
# OUTDIR receives each case's output and a screenshot of a failure. Every wait is bounded;
# each case takes a few seconds.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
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
out=$3
mkdir -p "$out"
out=$(realpath "$out")
rm -rf "${out:?}"/edges-*
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
VT_APPLICATION_TITLE="VT441x USB-SPI Controller"  # the title of the program's message boxes

program_pid=""
status_file=""
helper_pids=()
# Ends whatever a case left running (the program, a reader that holds a FIFO open).
end_case() {
  local pid
  for pid in "$program_pid" "${helper_pids[@]}"; do
    if [ -n "$pid" ] && vt_running "$pid"; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  program_pid=""
  status_file=""
  helper_pids=()
}
trap 'end_case; vt_x_stop' EXIT

failures=0
case_dir=""
# fail WHAT: the current case failed; its output is shown and the screen kept.
fail() {
  echo "FAIL $case_name: $*" >&2
  vt_shot "$case_dir/failed.png" 2>/dev/null || true
  sed 's/^/  err: /' "$case_dir/program.err" >&2 2>/dev/null || true
  failures=$((failures + 1))
  return 1
}

begin_case() {
  case_name=$1
  case_dir=$out/edges-$2
  mkdir -p "$case_dir"
}

program_ended() {
  ! vt_running "$program_pid"
}

# count_windows TITLE: how many visible windows have exactly that title.
count_windows() {
  local id count=0
  for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && count=$((count + 1))
  done
  echo "$count"
}

# With the program started (program_pid set): waits for its window, starts the first
# demonstration on port 2, waits for what $1 describes (the command after it) and then closes
# the window; the process must end with 0 within 2 s.
demo_then_close() {
  local what=$1 main
  shift
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20) || fail "the main window did not appear" || return
  vt_check_main_geometry "$main" || fail "the main window is not where its controls are" || return
  vt_wait_window "$VT_BOARD_TITLE" 10 >/dev/null || fail "no virtual board window" || return
  start_first_demo card2
  vt_poll 10 "$what" "$@" || fail "$what: not seen" || return
  vt_running "$program_pid" || fail "the program ended before its window was closed" || return
  close_and_expect_exit_0 "$main"
}

close_and_expect_exit_0() {
  local closed ended status=0
  "$xtool" close "$1" || fail "the close request could not be sent" || return
  closed=$(vt_now_ms)
  vt_poll 2 "the program to end" program_ended ||
    fail "still running 2 s after its window was closed" || return
  ended=$(vt_now_ms)
  if [ -n "$status_file" ]; then  # not a child of this shell: its parent wrote the status
    vt_poll 2 "the program's exit status" test -s "$status_file" || fail "no exit status" || return
    status=$(cat "$status_file")
  else
    wait "$program_pid" || status=$?
  fi
  program_pid=""
  [ "$status" -eq 0 ] || fail "exited with $status, not 0" || return
  echo "ok   $case_name (closing took $((ended - closed)) ms)"
}

# stderr_has PATTERN: the program has told PATTERN on its standard error.
stderr_has() {
  grep -qE -e "$1" "$case_dir/program.err" 2>/dev/null
}

# log_has PATTERN: the case's SPI log has a line matching PATTERN.
log_has() {
  grep -qE -e "$1" "$case_dir/spi.log" 2>/dev/null
}

# bridge_case FAULT WHAT COMMAND...: a bridge that lies or answers slowly, the demonstration's
# transfers asking for the bus; closes once COMMAND (described by WHAT) holds.
bridge_case() {
  local fault=$1
  shift
  begin_case "close behind a bridge with $fault" "$fault"
  "$program" --virtual-board --virtual-fault "$fault" --spi-log "$case_dir/spi.log" \
    >"$case_dir/program.out" 2>"$case_dir/program.err" &
  program_pid=$!
  demo_then_close "$@"
  end_case
}

# The reader takes the first lines, then holds the FIFO open and reads nothing more; what it
# left is filled up here (the demonstration alone would take half a minute). A one-byte write
# that cannot finish in 0.2 s shows that the FIFO is full.
fifo_full() {
  # shellcheck disable=SC2016  # expanded by the inner shell
  ! timeout 0.2 bash -c 'printf x >"$1"' _ "$fifo"
}
reader_stopped() {
  [ "$(grep -cE ' (cs=2 |open$|lost-connection$)' "$case_dir/read.out" 2>/dev/null)" -ge 5 ] || return 1
  dd if=/dev/zero of="$fifo" bs=4096 count=16 oflag=nonblock 2>/dev/null
  fifo_full
}
blocked_log_case() {
  begin_case "close behind an SPI log whose reader stopped" fifo
  fifo=$case_dir/spi.fifo
  mkfifo "$fifo"
  { head -n 5 >"$case_dir/read.out"; exec sleep 60; } <"$fifo" &
  helper_pids+=($!)
  "$program" --virtual-board --spi-log "$fifo" \
    >"$case_dir/program.out" 2>"$case_dir/program.err" &
  program_pid=$!
  demo_then_close "the reader to stop and the FIFO to fill up" reader_stopped
  end_case
}

# The standard error a full FIFO nobody reads, and a bridge whose key lines are outputs: the
# driver tells that at the open, under the bus lock, and must not wait for room to do so;
# without XDG_RUNTIME_DIR, Qt warns at start from the window's thread as well.
blocked_stderr_case() {
  begin_case "a standard error nobody reads, with a reason to tell" stderr
  fifo=$case_dir/stderr.fifo
  mkfifo "$fifo"
  exec sleep 60 <>"$fifo" &  # read and write: the open waits for no one
  helper_pids+=($!)
  local holder=$!
  holds_fifo() { [ "$(readlink "/proc/$holder/fd/0")" = "$fifo" ]; }
  vt_poll 5 "the FIFO to be held open" holds_fifo || fail "nothing holds the FIFO open" || return
  dd if=/dev/zero of="$fifo" bs=4096 count=16 oflag=nonblock 2>/dev/null
  fifo_full || fail "the FIFO for the standard error is not full" || return
  env -u XDG_RUNTIME_DIR "$program" --virtual-board --virtual-fault key-lines-outputs \
    --spi-log "$case_dir/spi.log" >"$case_dir/program.out" 2>"$fifo" &
  program_pid=$!
  demo_then_close "the demonstration's lines in the SPI log" log_has_demo_lines
  end_case
}
log_has_demo_lines() {
  [ "$(grep -cE '^[0-9]+ cs=2 tx=.* rx=[0-9a-f]{2}' "$case_dir/spi.log" 2>/dev/null)" -ge 5 ]
}

# `--spi-log - | head -n 20`: head leaves after 20 lines; the program goes on, tells the
# user in the window that the log stopped, and still ends with 0 when closed.
closed_pipe_case() {
  begin_case "a standard output pipe whose reader went away" pipe
  local pidfile=$case_dir/program.pid main
  status_file=$case_dir/program.status
  {
    "$program" --virtual-board --spi-log - 2>"$case_dir/program.err" &
    echo $! >"$pidfile"
    wait $!
    echo $? >"$status_file"
  } | head -n 20 >"$case_dir/head.out" &
  local head_pid=$!
  helper_pids+=("$head_pid")
  vt_poll 10 "the program to start" test -s "$pidfile" || fail "the program did not start" ||
    return
  program_pid=$(cat "$pidfile")
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20) || fail "the main window did not appear" || return
  vt_check_main_geometry "$main" || fail "the main window is not where its controls are" || return
  vt_wait_window "$VT_BOARD_TITLE" 10 >/dev/null || fail "no virtual board window" || return
  start_first_demo card2
  head_ended() { ! vt_running "$head_pid"; }
  vt_poll 10 "head to take its 20 lines and leave" head_ended || fail "head never ended" || return
  [ "$(grep -cE '^[0-9]+ (cs=2 tx=|open$|lost-connection$)' "$case_dir/head.out")" -eq 20 ] ||
    fail "head did not get 20 SPI log lines" || return
  told_or_ended() { stderr_has 'stopped' || program_ended; }
  vt_poll 5 "the reason the log stopped, on standard error" told_or_ended
  if program_ended; then
    vt_poll 2 "its exit status" test -s "$status_file" || true
    fail "the program ended (status $(cat "$status_file" 2>/dev/null)) when its standard output closed"
    return
  fi
  stderr_has 'stopped' || fail "the program did not say that the log stopped" || return
  # The window still answers: the notice that the log stopped comes up beside it.
  notice_shown() { [ "$(count_windows "$VT_APPLICATION_TITLE")" -ge 1 ]; }
  vt_poll 5 "the notice window" notice_shown || fail "no notice that the log stopped" || return
  vt_running "$program_pid" || fail "the program ended when its standard output closed" || return
  close_and_expect_exit_0 "$main"
  end_case
}

# The program stopped for 1.5 s and continued (as a debugger, a suspended laptop or a paused
# machine stops it) while both ports run a demonstration: no transfer fails, the status shows
# connected a few seconds after the stall at the latest, and both demonstrations go on. The
# bus is busy only part of the time: at the slowest bit rate a transfer takes longest, and the
# stall comes five times, so that it lands in the middle of a transfer.
stall_case() {
  begin_case "a host stall of 1.5 s with two demonstrations running" stall
  local main stall before1 before2 resumed
  demo_lines() { grep -cE "^[0-9]+ cs=$1 tx=" "$case_dir/spi.log" 2>/dev/null; }
  "$program" --virtual-board --spi-log "$case_dir/spi.log" \
    >"$case_dir/program.out" 2>"$case_dir/program.err" &
  program_pid=$!
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20) || fail "the main window did not appear" || return
  vt_check_main_geometry "$main" || fail "the main window is not where its controls are" || return
  vt_wait_window "$VT_BOARD_TITLE" 10 >/dev/null || fail "no virtual board window" || return
  vt_poll 10 "the connected status" vt_connected "$xtool" || fail "never connected" || return
  vt_click 37 346  # the track bar's handle at 64 kbit/s; End takes it to 24 kbit/s
  xdotool key End
  start_first_demo card1
  start_first_demo card2
  both_running() { [ "$(demo_lines 1)" -ge 5 ] && [ "$(demo_lines 2)" -ge 5 ]; }
  vt_poll 10 "both demonstrations' transfers" both_running ||
    fail "the two demonstrations did not both run" || return
  going_on() {
    [ "$(demo_lines 1)" -ge $((before1 + 5)) ] && [ "$(demo_lines 2)" -ge $((before2 + 5)) ]
  }
  for stall in 1 2 3 4 5; do
    # The stall itself; nothing between the two signals can end the case early.
    kill -STOP "$program_pid"
    sleep 1.5
    kill -CONT "$program_pid"
    resumed=$(vt_now_ms)
    before1=$(demo_lines 1)
    before2=$(demo_lines 2)
    vt_poll 5 "both demonstrations to go on after stall $stall" going_on ||
      fail "the demonstrations stopped at stall $stall" || return
    vt_poll 5 "the connected status after stall $stall" vt_connected "$xtool" ||
      fail "not connected after stall $stall" || return
    ! log_has 'result=-' ||
      fail "a transfer failed: $(grep -m1 -E 'result=-' "$case_dir/spi.log")" || return
    echo "ok   $case_name: going on, connected $(($(vt_now_ms) - resumed)) ms after stall $stall"
  done
  close_and_expect_exit_0 "$main"
  end_case
}

# shellcheck source=tests/e2e/process_edges.sh
source "$here/process_edges.sh"

vt_x_start "$out/edges-xvfb.log" || { echo "FAIL: no X server" >&2; exit 1; }
bridge_case slow-busy "a failed transfer on port 2" log_has '^[0-9]+ cs=2 tx=.* result=-'
bridge_case lying-bit-rate "the refusal on standard error" stderr_has 'settings the program cannot'
blocked_log_case
blocked_stderr_case
closed_pipe_case
closed_case stdout "the standard output" - '>&-'
closed_case stderr "the standard error" /dev/stderr '2>&-'
closed_case outputs "the standard output and error" - '>&-' '2>&-'
closed_case all "all three standard descriptors" - '<&-' '>&-' '2>&-'
size_limit_case
for signal_and_status in TERM:143 INT:130 HUP:129; do
  signal_case "${signal_and_status%:*}" "${signal_and_status#*:}"
done
modal_close_case window-manager 0
modal_close_case TERM 143
stall_case
if [ "$failures" -ne 0 ]; then
  echo "e2e edges: $failures case(s) failed; their output is in $out" >&2
  exit 1
fi
