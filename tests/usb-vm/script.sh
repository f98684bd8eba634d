# Scenario: the program without a window through the kernel's USB stack. --list-boards finds
# the gadget on its hidraw node by its serial number, a serial number that is not attached is
# no bridge (exit 2, naming the one that is), and a script run on the bridge chosen by its
# serial number exits with 0, its writes seen by the device side on each port's chip select.
# Sourced by guest.sh after program.sh (board_start, board_stop, lines_at_least).

script_gadget_serial=0001234567

script_scenario() {
  local spilog=/tmp/8-device-spi.log listing=/tmp/8-list-boards.log
  local lines=/tmp/8-script.vts output=/tmp/8-script.log status=0
  board_start "$spilog" || return 1

  timeout "$(vt_scaled 30)" "$program" --list-boards >"$listing" 2>&1 || status=$?
  cat "$listing"
  [ "$status" -eq 0 ] || { echo "FAIL --list-boards exited with $status"; return 1; }
  grep -qE $'^0\t'"$script_gadget_serial"$'\tUSB to SPI bridge \\(simulated\\)\t/dev/hidraw[0-9]+\tyes$' \
    "$listing" || { echo "FAIL --list-boards does not show the gadget as one that opens"; return 1; }

  status=0
  timeout "$(vt_scaled 30)" "$program" --serial NOT-ATTACHED --check-board >"$output" 2>&1 ||
    status=$?
  cat "$output"
  [ "$status" -eq 2 ] || { echo "FAIL --check-board of a serial not attached exited with $status"; return 1; }
  grep -qF "with serial number \"NOT-ATTACHED\" is attached (attached: \"$script_gadget_serial\"" \
    "$output" || { echo "FAIL the reason does not name the bridge attached"; return 1; }

  cat >"$lines" <<'SCRIPT'
# a register write on each port, then the keys of port 1 (none pressed)
rate 64000
write 1 0x1b 0x27
write 2 0x1b 0x13
expect keys 1 0xffff
SCRIPT
  status=0
  timeout "$(vt_scaled 60)" "$program" --serial "$script_gadget_serial" --script "$lines" \
    >"$output" 2>&1 </dev/null || status=$?
  cat "$output"
  [ "$status" -eq 0 ] || { echo "FAIL the script exited with $status"; return 1; }
  vt_poll "$(vt_scaled 10)" "the script's writes at the device side" \
    lines_at_least "$spilog" ' cs=1 tx=1b 27' 1 ||
    { echo "FAIL the device side did not see port 1's write"; return 1; }
  lines_at_least "$spilog" ' cs=2 tx=1b 13' 1 ||
    { echo "FAIL the device side did not see port 2's write"; return 1; }
  echo "PASS --list-boards found the gadget, --serial chose it, and the script's writes reached it"
}

# The scenario with the device side ended on every path.
script_session() {
  local status=0
  script_scenario || status=$?
  board_stop
  return "$status"
}
