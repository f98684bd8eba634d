#!/usr/bin/env bash
# The program in a real window, driven as a user drives it: under Xvfb on the virtual board,
# with the SPI log in a file, xdotool clicks and types at the controls' fixed positions, then
# works it from the keyboard alone; where the AT-SPI bus and pyatspi are installed, the
# controls are also checked as a screen reader sees them (tests/e2e/atspi_check.py): their
# names, the focus after each Tab, and a key shown pressed while the virtual board's key is.
# Last, the SPI log it wrote is replayed with no board (--expected-display --replay).
#   tests/e2e/run.sh PROGRAM XTOOL OUTDIR
# PROGRAM: the built vt441x-tester; XTOOL: the built vt-xtool (tests/e2e/XWindowTool.cpp);
# OUTDIR: receives a screenshot of each stage, the SPI log and the program's output.
# Every wait is bounded; the whole run takes a few seconds.
# VT_E2E_WINDOW_MANAGER: a window manager command started on the X server before the program
# and ended with it (a Windows build under Wine needs one; the Linux build runs without).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"
# shellcheck source=tests/e2e/controls.sh
source "$here/controls.sh"
# shellcheck source=tests/e2e/atspi.sh
source "$here/atspi.sh"

if [ $# -ne 3 ]; then
  echo "usage: $0 PROGRAM XTOOL OUTDIR" >&2
  exit 2
fi
program=$(realpath "$1")
xtool=$(realpath "$2")
out=$3
mkdir -p "$out"
out=$(realpath "$out")
rm -f "$out"/*.png "$out/spi.log" "$out/program.log"
spilog=$out/spi.log

program_pid=""
wm_pid=""
finish() {
  local status=$?
  if [ -n "$program_pid" ] && vt_running "$program_pid"; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  vt_atspi_stop
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  vt_x_stop
  if [ "$status" -ne 0 ]; then
    echo "--- program output" >&2
    cat "$out/program.log" >&2 2>/dev/null || true
    echo "--- SPI log (last lines)" >&2
    tail -n 20 "$spilog" >&2 2>/dev/null || true
    echo "FAILED; screenshots in $out" >&2
  fi
}
trap finish EXIT

fail() {
  echo "e2e: $*" >&2
  vt_shot "$out/failed.png" || true
  exit 1
}

alive() {
  vt_running "$program_pid" || fail "the program ended early"
}

log_lines() {
  grep -cE "$1" "$spilog" 2>/dev/null || true
}

log_has() {
  alive
  [ "$(log_lines "$1")" -ge "${2:-1}" ]
}

# True when the number of lines matching $1 has stayed the same for half a second.
log_settled() {
  local before after
  before=$(log_lines "$1")
  sleep 0.5
  after=$(log_lines "$1")
  [ "$before" = "$after" ]
}

started=$(vt_now_ms)
vt_x_start "$out/xvfb.log" || fail "no X server"
if [ -n "${VT_E2E_WINDOW_MANAGER:-}" ]; then
  ${VT_E2E_WINDOW_MANAGER} >"$out/window-manager.log" 2>&1 &
  wm_pid=$!
  # Managing once it names itself on the root window; windows mapped before would miss its
  # placement rules.
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  vt_poll 20 "the window manager to start" wm_ready || fail "the window manager did not start"
fi
# VT_E2E_LINUX_DESKTOP=0 (the Windows program under Wine): the keyboard walk and the screen
# reader's view are checks of the Linux desktop's own paths (the X server's focus, AT-SPI),
# left out there.
linux_desktop=${VT_E2E_LINUX_DESKTOP:-1}
atspi=""
if [ "$linux_desktop" != 1 ]; then
  echo "e2e: the keyboard walk and the screen reader's view are left out: not a Linux" \
    "desktop program" >&2
elif vt_atspi_available; then
  vt_atspi_start || fail "the accessibility bus did not start"
  atspi=1
else
  echo "e2e: the screen reader's view is left out: it needs dbus-daemon, at-spi2-core and" \
    "python3-pyatspi" >&2
fi
# In the C locale, whatever this machine's: the Chinese window whose titles it looks for.
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb env ${atspi:+QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1} "$program" \
  --virtual-board --spi-log "$spilog" >"$out/program.log" 2>&1 &
program_pid=$!

main=$(vt_wait_window "$VT_MAIN_TITLE" 20) || fail "the main window did not appear"
vt_check_main_geometry "$main" || fail "the main window is not where its controls are expected"
vt_wait_window "$VT_BOARD_TITLE" 10 >/dev/null || fail "the virtual board's window did not appear"
vt_poll 10 "the status to show connected" vt_connected "$xtool" || fail "not connected"
alive
vt_shot "$out/1-connected.png"

# Port 1: register "0x1b 译码寄存器", hexadecimal as it is, value 0x27, Send.
# The registers are listed by address, 0x00 to 0x1e, then 0x20: 0x1b is 27 down from the top.
# Keys rather than a click on a row: they select the same in the list whether or not it has
# opened yet, and no row position is assumed.
click_on card1 register_list
sleep 0.2
xdotool key Home
xdotool key --repeat 27 --delay 5 Down
xdotool key Return
click_on card1 data_entry
xdotool key ctrl+a
xdotool type --delay 30 "0x27"
vt_shot "$out/2-register-and-value.png"
click_on card1 send_button
vt_poll 5 "cs=1 tx=1b 27 in the SPI log" log_has '^[0-9]+ cs=1 tx=1b 27 rx=[0-9a-f]{2} [0-9a-f]{2}$' ||
  fail "the register write did not reach port 1"
[ "$(log_lines ' cs=')" -eq 1 ] || fail "the register write sent more than its one command"
vt_shot "$out/3-register-written.png"

# Port 2: the first demonstration, Start; it writes the decode register of its numbers.
decode_on_port2='^[0-9]+ cs=2 tx=([0-9a-f]{2} [0-9a-f]{2} )*1b [0-9a-f]{2}( |$)'
start_first_demo card2
vt_poll 5 "decode-register writes under cs=2" log_has "$decode_on_port2" 5 ||
  fail "the demonstration on port 2 wrote no decode register"
vt_shot "$out/4-demonstration-running.png"

click_on card2 stop_button
vt_poll 5 "port 2 to fall silent" log_settled ' cs=2 ' || fail "the demonstration did not stop"
alive
[ "$(log_lines ' cs=1 ')" -eq 1 ] || fail "port 1 received commands meant for port 2"
vt_shot "$out/5-stopped.png"

# What a screen reader finds: every control named and described, the keys as indicators.
if [ -n "$atspi" ]; then
  names_right() { vt_atspi_check names >"$out/atspi-names.txt"; }
  vt_poll 10 "the controls' names over AT-SPI" names_right ||
    fail "the controls as a screen reader sees them: $(cat "$out/atspi-names.txt")"
fi

if [ "$linux_desktop" = 1 ]; then
  # The keyboard alone. The pointer rests in the main window (there is no window manager: the
  # keys go to the window under it). Alt+1 moves into card 1; Tab then visits card 1 from top
  # to bottom, card 2 the same, the track bar, and card 1 again.
  xdotool mousemove --sync 30 90
  xdotool key alt+1
  tab_stops=()
  for card in 接口1 接口2; do
    tab_stops+=("combo box|型号|$card" "combo box|演示程序|$card" "spin button|最低位位置|$card"
      "spin button|显示宽度|$card" "push button|开始|$card" "push button|停止|$card"
      "combo box|目标寄存器|$card" "text|数据|$card" "radio button|十六进制|$card"
      "push button|发送|$card")
  done
  tab_stops+=("slider|接口速率|" "combo box|型号|接口1")
  if [ -n "$atspi" ]; then
    for stop in "${tab_stops[@]}"; do
      focus_on_stop() { [ "$(vt_atspi_check focus)" = "$stop" ]; }
      vt_poll 5 "the focus on $stop" focus_on_stop ||
        fail "Tab reached $(vt_atspi_check focus) where $stop was expected"
      xdotool key Tab
    done
  fi

  # Return in the data field sends; Tab to Send and Space sends the same; 8 more Tabs reach
  # card 2's data field, whose Return sends to port 2 (register 0x00, its list untouched).
  write1='^[0-9]+ cs=1 tx=1b 15 rx=[0-9a-f]{2} [0-9a-f]{2}$'
  click_on card1 data_entry
  xdotool key ctrl+a
  xdotool type --delay 30 "0x15"
  xdotool key Return
  vt_poll 5 "Return to write 0x15 on port 1" log_has "$write1" || fail "Return in the data field sent nothing"
  xdotool key --delay 30 Tab Tab space
  vt_poll 5 "Send from the keyboard" log_has "$write1" 2 || fail "Tab, Tab, Space did not press Send"
  xdotool key --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab ctrl+a
  xdotool type --delay 30 "0x5a"
  xdotool key Return
  vt_poll 5 "Return to write 0x5a on port 2" log_has '^[0-9]+ cs=2 tx=00 5a rx=' ||
    fail "Tab did not lead to card 2's data field, or its Return sent nothing"
  vt_shot "$out/6-keyboard.png"
fi

# A key held down on the virtual board shows on card 1's indicators, named pressed, and
# released again; the key display of card 2 stays as it was.
if [ -n "$atspi" ]; then
  key_centre=$(vt_atspi_check centre "$VT_BOARD_TITLE" 接口1 0) ||
    fail "no key 0 on the virtual board's port 1: $key_centre"
  read -r key_x key_y <<<"$key_centre"
  some_pressed() {
    local keys
    keys=$(vt_atspi_check pressed 1) && [ "$keys" != none ]
  }
  none_pressed() { [ "$(vt_atspi_check pressed 1)" = none ]; }
  xdotool mousemove --sync "$key_x" "$key_y" mousedown 1
  vt_poll 5 "a key of card 1 named pressed" some_pressed || fail "no key of card 1 is named pressed"
  [ "$(vt_atspi_check pressed 2)" = none ] || fail "card 2 shows a key of port 1"
  xdotool mouseup 1
  vt_poll 5 "card 1's keys named released" none_pressed || fail "a key of card 1 stays named pressed"
fi

# Close the window as a window manager would; the program must end with 0 within 2 s.
"$xtool" close "$main" || fail "the close request could not be sent"
closed=$(vt_now_ms)
program_ended() {
  ! vt_running "$program_pid"
}
vt_poll 2 "the program to end" program_ended ||
  fail "the program was still running 2 s after its window was closed"
ended=$(vt_now_ms)
status=0
wait "$program_pid" || status=$?
program_pid=""
vt_shot "$out/7-closed.png"
[ "$status" -eq 0 ] || fail "the program exited with $status"

# The SPI log just written, replayed with no board as a log attached to a report would be:
# the window opens on it, names the file, and closes as the other windows do.
echo "--- the replay" >>"$out/program.log"
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" --expected-display --replay "$spilog" \
  >>"$out/program.log" 2>&1 &
program_pid=$!
replay=$(vt_wait_window "预期显示 — 回放 $spilog" 20) || fail "the replay window did not appear"
alive
vt_shot "$out/8-replay.png"
"$xtool" close "$replay" || fail "the close request could not be sent to the replay"
vt_poll 2 "the replay to end" program_ended ||
  fail "the replay was still running 2 s after its window was closed"
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the replay exited with $status"
echo "e2e: passed in $((ended - started)) ms (closing took $((ended - closed)) ms); screenshots in $out"
