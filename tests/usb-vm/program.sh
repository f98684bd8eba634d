# shellcheck shell=bash disable=SC2034,SC2154,SC2317
# (SC2034: the control positions are read through name references; SC2154: the paths come
# from guest.sh; SC2317: the functions defined inside are called through vt_poll.)
# Scenarios 4 and 5 of guest.sh (sourced there): the whole program, vt441x-tester without
# --virtual-board, under Xvfb in the guest, against vt-gadget-board behind the USB gadget.
# Controls are clicked at the same fixed positions as in tests/e2e/ (controls.sh).

# shellcheck source=tests/e2e/controls.sh
source "$VT_SOURCE/tests/e2e/controls.sh"
GroupWriteDemo=3    # port 1 in the stress run: register 0x1d only
DecimalCountDemo=0  # port 2: 0x1b and 0x00-0x0f

# --- the device side: vt-gadget-board as a coprocess, one command and one answer a line
board_start() {
  coproc BOARD { exec "$board" /dev/hidg0 "$gadget/UDC" "$udc" --spi-log "$1" 2>&1; }
  local line=""
  read -r -t "$(vt_scaled 10)" line <&"${BOARD[0]}"
  [[ $line == ok* ]] || { echo "FAIL the device side did not start: $line"; return 1; }
}

# board_cmd COMMAND...: its answer in BOARD_REPLY; true when it is "ok ...".
board_cmd() {
  BOARD_REPLY=""
  echo "$*" >&"${BOARD[1]}" && read -r -t "$(vt_scaled 10)" BOARD_REPLY <&"${BOARD[0]}"
  [[ $BOARD_REPLY == ok* ]]
}

board_stop() {
  if [ -n "${BOARD_PID:-}" ]; then
    echo quit >&"${BOARD[1]}" 2>/dev/null || true
    wait "$BOARD_PID" 2>/dev/null || true
  fi
}

# board_figure NAME: a figure of the device's "periods" answer.
board_figure() {
  board_cmd periods && sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$BOARD_REPLY"
}

# --- the program
program_start() {
  QT_QPA_PLATFORM=xcb "$program" >"$1" 2>&1 &
  program_pid=$!
  main=$(vt_wait_window "$VT_MAIN_TITLE" "$(vt_scaled 60)") || { echo "FAIL no main window"; return 1; }
  vt_check_main_geometry "$main" || { echo "FAIL the main window is not where expected"; return 1; }
}

# Closes the window as a window manager would: the program must end with 0 within 5 s.
program_close() {
  "$xtool" close "$main" || { echo "FAIL the close request could not be sent"; return 1; }
  program_ended() { ! vt_running "$program_pid"; }
  vt_poll "$(vt_scaled 5)" "the program to end" program_ended ||
    { echo "FAIL still running $(vt_scaled 5) s after closing"; return 1; }
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq 0 ] || { echo "FAIL the program exited with $status"; return 1; }
}

program_kill() {
  if [ -n "${program_pid:-}" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
  fi
}

disconnected() {
  ! vt_connected "$xtool"
}

# start_demo CARD INDEX: chooses the demonstration and starts it.
start_demo() {
  click_on "$1" demo_list
  xdotool key Home
  if [ "$2" -gt 0 ]; then xdotool key --repeat "$2" --delay 5 Down; fi
  xdotool key Return
  click_on "$1" start_button
}

# user_write CARD ENTRY VALUE: the register ENTRY rows down the list, VALUE typed, Send.
user_write() {
  click_on "$1" register_list
  xdotool key Home
  if [ "$2" -gt 0 ]; then xdotool key --repeat "$2" --delay 5 Down; fi
  xdotool key Return
  click_on "$1" data_entry
  xdotool key ctrl+a
  xdotool type --delay 10 "$3"
  click_on "$1" send_button
}

# The stress run's clock and pauses without starting a program: under emulation each program
# started costs a few hundred milliseconds, more than the pauses themselves.
now_ms() {
  local us=${EPOCHREALTIME/./}
  echo $((us / 1000))
}
# pause_ms MS: waits on a pipe nobody writes to (pause_fd, opened by the stress run).
pause_ms() {
  local fraction=00$(($1 % 1000))
  read -r -t "$(($1 / 1000)).${fraction: -3}" -u "$pause_fd" || true
}

# configured_figure: how many plug-in periods the program configured, asked of the device
# side without starting a program (in CONFIGURED).
configured_figure() {
  board_cmd periods && [[ $BOARD_REPLY =~ \ configured=([0-9]+) ]] && CONFIGURED=${BASH_REMATCH[1]}
}

# configured_after COUNT MS: waits at most MS for more than COUNT configured periods, looking
# every 10 ms, so that the time it finds is the program's and not the looking's.
configured_after() {
  local deadline=$((${EPOCHREALTIME/./} / 1000 + $2))
  while :; do
    configured_figure && ((CONFIGURED > $1)) && return 0
    ((${EPOCHREALTIME/./} / 1000 < deadline)) || return 1
    pause_ms 10
  done
}

# lines_at_least FILE PATTERN COUNT
lines_at_least() {
  [ "$(grep -cE "$2" "$1" 2>/dev/null || true)" -ge "$3" ]
}

whole_program_scenario() {
  local spilog=/tmp/4-device-spi.log
  board_start "$spilog" || return 1
  program_start "$out/4-program.log" || return 1
  vt_poll "$(vt_scaled 20)" "connected" vt_connected "$xtool" || { echo "FAIL the window never showed connected"; return 1; }
  start_demo card1 "$DecimalCountDemo"
  vt_poll "$(vt_scaled 10)" "the demonstration's transfers on port 1" lines_at_least "$spilog" ' cs=1 tx=' 20 ||
    { echo "FAIL the device saw no demonstration on port 1"; return 1; }
  local port1
  port1=$(grep -c ' cs=1 tx=' "$spilog")
  board_cmd unplug || { echo "FAIL unplug: $BOARD_REPLY"; return 1; }
  vt_poll "$(vt_scaled 5)" "not connected" disconnected || { echo "FAIL still shown connected after the unplug"; return 1; }
  local replugged
  replugged=$(vt_now_ms)
  board_cmd plug || { echo "FAIL plug: $BOARD_REPLY"; return 1; }
  vt_poll "$(vt_scaled 10)" "connected again" vt_connected "$xtool" ||
    { echo "FAIL not shown connected within $(vt_scaled 10) s of the replug"; return 1; }
  local back=$(($(vt_now_ms) - replugged))
  [ "$(board_figure unconfigured)" = 0 ] || { echo "FAIL a transfer came before the SPI settings"; return 1; }
  program_close || return 1
  local checked=""
  if "$program" --help 2>/dev/null | grep -q -- --check-board; then
    local check=/tmp/4-check-board.log status attempt
    # Under emulation the device side can be scheduled late, so that a transfer finds its
    # wire still busy once: a check whose only differing facts are such transfers, each
    # answered in the end, is run again (three runs at most). Any other fact fails at once.
    for attempt in 1 2 3; do
      status=0
      vt_progress "board check $attempt"
      timeout "$(vt_scaled 60)" "$program" --check-board >"$check" 2>&1 || status=$?
      cat "$check"
      [ "$status" -eq 1 ] && [ "$attempt" -lt 3 ] && only_late_transfers_differ "$check" || break
      echo "(--check-board run $attempt: only late transfers differ; running it again)"
    done
    [ "$status" -eq 0 ] || { echo "FAIL --check-board exited with $status"; return 1; }
    if grep -vqiE '(^|[^a-z])ok([^a-z]|$)' "$check"; then
      echo "FAIL --check-board printed a line that is not ok"
      return 1
    fi
    checked=", --check-board all ok (run $attempt)"
  fi
  echo "PASS connected, $port1 demonstration transfers on port 1, not connected after the unplug, connected $back ms after the replug, exit 0$checked"
}

# only_late_transfers_differ FILE: every DIFFERS line of a board check is a transfer that was
# answered (a reply word) after busy answers.
only_late_transfers_differ() {
  grep -q '^DIFFERS' "$1" &&
    ! grep '^DIFFERS' "$1" | grep -vqE '^DIFFERS +transfer on GP[01] .*reply word 0x[0-9a-f]+ in [0-9.]+ ms, [1-9][0-9]* busy answers?$'
}

stress_scenario() {
  local spilog=/tmp/5-device-spi.log cycles=${VT_STRESS_CYCLES:-50}
  RANDOM=$VT_SEED
  board_start "$spilog" || return 1
  program_start "$out/5-program.log" || return 1
  vt_poll "$(vt_scaled 20)" "connected" vt_connected "$xtool" || { echo "FAIL the window never showed connected"; return 1; }
  start_demo card1 "$GroupWriteDemo"
  start_demo card2 "$DecimalCountDemo"
  local cycle writes=0 keys=0 synced=0 started before plugged states=(down up)
  # How long the program took to configure the bridge after the last plug-in it was waited
  # for: the next unplugs come at a random point of that time.
  local reconnect_ms=1000 pause_fd
  exec {pause_fd}<> <(:)
  started=$(now_ms)
  for ((cycle = 1; cycle <= cycles; cycle++)); do
    board_cmd key $((RANDOM % 2 + 1)) $((RANDOM % 16)) "${states[RANDOM % 2]}"
    keys=$((keys + 1))
    pause_ms $((RANDOM % 200))
    board_cmd unplug || { echo "FAIL unplug $cycle: $BOARD_REPLY"; return 1; }
    echo "$(now_ms) stress cycle $cycle of $cycles" >>"$progress"
    pause_ms $((RANDOM % 100))
    configured_figure || { echo "FAIL periods $cycle: $BOARD_REPLY"; return 1; }
    before=$CONFIGURED
    board_cmd plug || { echo "FAIL plug $cycle: $BOARD_REPLY"; return 1; }
    plugged=$(now_ms)
    if ((cycle % 5 != 0 && cycle != cycles)); then
      # Plugged for a random part of three quarters of the program's last reconnection time
      # (so on any machine): the next unplug comes while the kernel enumerates the bridge,
      # while the program opens or configures it, or just after.
      pause_ms $((RANDOM * reconnect_ms * 3 / 4 / 32768))
      continue
    fi
    # Every fifth cycle and the last, the program must be back; every tenth and the last,
    # the demonstrations (which end with each lost connection) and a user's write start
    # again.
    configured_after "$before" $(($(vt_scaled 10) * 1000)) ||
      { echo "FAIL cycle $cycle: the bridge was not opened and configured again within $(vt_scaled 10) s"; return 1; }
    reconnect_ms=$(($(now_ms) - plugged))
    echo "cycle $cycle: configured $reconnect_ms ms after the plug-in"
    synced=$((synced + 1))
    vt_poll "$(vt_scaled 10)" "connected" vt_connected "$xtool" || { echo "FAIL cycle $cycle: not shown connected"; return 1; }
    if ((cycle % 10 != 0 && cycle != cycles)); then
      continue
    fi
    start_demo card1 "$GroupWriteDemo"
    start_demo card2 "$DecimalCountDemo"
    if ((cycle % 20 == 10)); then
      user_write card1 29 "0x$((RANDOM % 10))$((RANDOM % 10))"  # 0x1d, group: port 1's own
    else
      user_write card2 $((RANDOM % 8)) "0x$((RANDOM % 10))$((RANDOM % 10))"  # a digit: port 2's
    fi
    writes=$((writes + 1))
  done
  local cycle_ms=$((($(now_ms) - started) / cycles))
  exec {pause_fd}>&-
  # The last cycle was a checked one: both demonstrations run on the last connection.
  local lines
  lines=$(wc -l <"$spilog")
  more_on_both() {
    tail -n +"$((lines + 1))" "$spilog" | grep -q ' cs=1 tx=1d' &&
      tail -n +"$((lines + 1))" "$spilog" | grep -q ' cs=2 tx='
  }
  vt_poll "$(vt_scaled 10)" "transfers on both ports" more_on_both ||
    { echo "FAIL the demonstrations did not run on both ports after the last replug"; return 1; }
  program_close || return 1
  local periods configured unconfigured
  periods=$(board_figure periods)
  configured=$(board_figure configured)
  unconfigured=$(board_figure unconfigured)
  board_stop
  [ "$unconfigured" = 0 ] || { echo "FAIL $unconfigured plug-ins with a transfer before the SPI settings"; return 1; }
  # What the unplugs landed on: some before the program had configured the bridge again
  # (enumeration, open, configuration under way), the others after.
  local early=$((periods - configured))
  ((early > 0)) || { echo "FAIL no unplug came before the program had configured the bridge"; return 1; }
  "$guest" wire-check "$spilog" | tail -n 5 | tee /tmp/5-wire.log
  grep -q '^PASS' /tmp/5-wire.log || return 1
  echo "PASS seed $VT_SEED: $cycles unplug cycles ($cycle_ms ms each; $synced waiting for the program to be back; $periods plug-ins, $configured of them configured by the program, $early unplugged before that), $writes user writes, $keys key changes; $(sed -n 's/^PASS //p' /tmp/5-wire.log)"
}
