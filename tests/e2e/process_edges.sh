# shellcheck shell=bash
# Sourced by tests/e2e/edges.sh (whose helpers these cases use): the program as a process
# among what a shell or a desktop does to it: started with standard descriptors closed, a
# file-size limit, the signals that ask it to end, and a close request while a message box is
# open.

# The bytes the program has written so far (to files, pipes, sockets, /dev/null).
written_bytes() {
  awk '$1 == "wchar:" { print $2 }' "/proc/$program_pid/io" 2>/dev/null
}

# closed_case DIR WHAT LOG REDIRECTIONS...: the program started with standard descriptors
# closed (REDIRECTIONS, e.g. '>&-', as a shell does them) and the SPI log on one of them
# (LOG: - or /dev/stderr), with a reason to tell on the standard error and a Qt warning at
# start: what it writes as standard output or error must not reach the X server's
# connection. Its window appears, a demonstration runs and writes, and closing the window
# ends it with 0.
closed_case() {
  local dir=$1 what=$2 log=$3 before
  shift 3
  begin_case "started with $what closed" "$dir"
  (
    for redirection in "$@"; do
      case $redirection in
        '<&-') exec <&- ;;
        '>&-') exec >&- ;;
        '2>&-') exec 2>&- ;;
      esac
    done
    exec env -u XDG_RUNTIME_DIR "$program" --virtual-board --virtual-fault key-lines-outputs \
      --spi-log "$log"
  ) >"$case_dir/program.out" 2>"$case_dir/program.err" &
  program_pid=$!
  vt_poll 5 "the program to start" test -e "/proc/$program_pid/io" ||
    fail "the program did not start" || return
  before=$(written_bytes)
  wrote_lines() { [ "$(written_bytes)" -ge $((before + 2000)) ]; }
  demo_then_close "the demonstration's lines written" wrote_lines
  end_case
}

# `ulimit -f` and a standard error that already is at that size: every line the program tells
# there (Qt's warning at start, the reason the driver tells at the open) fails with EFBIG,
# which must not end the program with SIGXFSZ.
size_limit_case() {
  begin_case "a standard error on a file at the size limit" size-limit
  local err=$case_dir/program.err blocks=64
  head -c $((blocks * 1024)) /dev/zero | tr '\0' 'x' >"$err"
  (
    ulimit -f "$blocks"
    exec env -u XDG_RUNTIME_DIR "$program" --virtual-board --virtual-fault key-lines-outputs
  ) >"$case_dir/program.out" 2>>"$err" &
  program_pid=$!
  connected_or_ended() { vt_connected "$xtool" || program_ended; }
  local main
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20) ||
    fail "the main window did not appear$(ended_with)" || return
  vt_poll 10 "the connected status" connected_or_ended
  vt_running "$program_pid" || fail "the program ended$(ended_with)" || return
  close_and_expect_exit_0 "$main"
  end_case
}
# ended_with: ", status N" for a program that ended, nothing for one that runs.
ended_with() {
  local status=0
  if ! vt_running "$program_pid"; then
    wait "$program_pid" || status=$?
    echo " (exit status $status)"
  fi
}

# signal_case SIGNAL STATUS: a signal that asks the program to end, with the SPI log in a file
# and a demonstration running, closes it as its window's close does: the lines the log held
# are written (it ends after the last line written before the signal, with a whole line) and
# the process ends with STATUS (128 + the signal) within 2 s. The signal comes just after
# the log's writer wrote, so that the lines it would write next are the ones a process ended
# at once loses.
signal_case() {
  local signal=$1 expected=$2 main size last_before last_after sent ended status=0
  begin_case "SIG$signal with a demonstration running" "sig$signal"
  local log=$case_dir/spi.log
  # Started with the signal at its default, as from a terminal (a shell's background job
  # would ignore SIGINT).
  env --default-signal="$signal" "$program" --virtual-board --spi-log "$log" \
    >"$case_dir/program.out" 2>"$case_dir/program.err" &
  program_pid=$!
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20) || fail "the main window did not appear" || return
  vt_check_main_geometry "$main" || fail "the main window is not where its controls are" || return
  vt_wait_window "$VT_BOARD_TITLE" 10 >/dev/null || fail "no virtual board window" || return
  start_first_demo card2
  vt_poll 10 "the demonstration's lines in the SPI log" log_has_demo_lines ||
    fail "the demonstration wrote no lines" || return
  size=$(stat -c %s "$log")
  log_grew() { [ "$(stat -c %s "$log")" -gt "$size" ]; }
  vt_poll 5 "the SPI log to be written again" log_grew || fail "the SPI log stopped" || return
  last_before=$(tail -n1 "$log" | cut -d' ' -f1)
  sleep 0.04 # a few transfers after that write, well before the writer's next
  kill "-$signal" "$program_pid"
  sent=$(vt_now_ms)
  vt_poll 2 "the program to end" program_ended || fail "still running 2 s after SIG$signal" ||
    return
  ended=$(vt_now_ms)
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq "$expected" ] || fail "exited with $status, not $expected" || return
  [ -z "$(tail -c1 "$log")" ] || fail "the SPI log ends in the middle of a line" || return
  ! grep -vqE '^[0-9]+ (cs=[0-9]+ tx=.*|lost=[0-9]+|open|lost-connection)$' "$log" ||
    fail "a line of the SPI log is not whole: $(grep -m1 -vE '^[0-9]+ (cs=|lost=|open$|lost-connection$)' "$log")" ||
    return
  last_after=$(tail -n1 "$log" | cut -d' ' -f1)
  [ "$last_after" -gt "$last_before" ] ||
    fail "the SPI log ends at ${last_after} ms, with the write before the signal: its last lines are lost" ||
    return
  echo "ok   $case_name (ended in $((ended - sent)) ms with $status; the log's end $((last_after - last_before)) ms after the write before the signal)"
  end_case
}

# modal_close_case REQUEST STATUS: the format-error box is open (Send with "zz" in the Data
# field) when the user closes the main window (REQUEST window-manager: a WM_DELETE_WINDOW
# message) or a signal asks the program to end (REQUEST TERM): the program ends through its
# close within 2 s with STATUS, the box with it.
modal_close_case() {
  local request=$1 expected=$2 main status=0
  begin_case "a close request ($request) while a message box is open" "modal-$request"
  "$program" --virtual-board --spi-log "$case_dir/spi.log" \
    >"$case_dir/program.out" 2>"$case_dir/program.err" &
  program_pid=$!
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20) || fail "the main window did not appear" || return
  vt_check_main_geometry "$main" || fail "the main window is not where its controls are" || return
  vt_poll 10 "the connected status" vt_connected "$xtool" || fail "never connected" || return
  start_first_demo card2
  click_on card1 data_entry
  xdotool key ctrl+a
  xdotool type --delay 30 "zz"
  click_on card1 send_button
  box_shown() { [ "$(count_windows "$VT_APPLICATION_TITLE")" -ge 1 ]; }
  vt_poll 5 "the format-error box" box_shown || fail "no message box after Send with zz" ||
    return
  if [ "$request" = window-manager ]; then
    "$xtool" close "$main" || fail "the close request could not be sent" || return
  else
    kill "-$request" "$program_pid"
  fi
  vt_poll 2 "the program to end" program_ended ||
    fail "still running 2 s after the close request" || return
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq "$expected" ] || fail "exited with $status, not $expected" || return
  echo "ok   $case_name (exit status $status)"
  end_case
}
