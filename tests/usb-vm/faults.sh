# Scenario: the gadget serves each bridge fault through the kernel's USB stack, as the
# in-memory bus does: with the fault switched on at the device side, the program's
# --check-board marks exactly that fault's own facts DIFFERS (late transfers under emulation
# aside, as in the whole-program scenario) and exits with 1; with it off again, all hold.
# Then the check on the coarse bridge and back on the exact one, in the same guest: every
# fact holds, and the line of the 0x40 answer's kind says request, then applied.
# Sourced by guest.sh after program.sh (board_start, board_cmd, board_stop, only_late_...).

# fault name, then the facts it must turn DIFFERS, separated by '|'
bridge_fault_cases=(
  "lying-bit-rate|bit rate applied (0x41)"
  "lying-delays|delays (0x41)"
  "slow-busy|transfer on GP0 (port 1)|transfer on GP1 (port 2)"
  "stale-settings-echo|settings answer (0x40)"
  "key-lines-outputs|GPIO directions (0x32, 0x33)"
)

# differing_facts FILE: the names of the DIFFERS lines, one a line, sorted.
differing_facts() {
  sed -n 's/^DIFFERS  \(.*\): expected .*/\1/p' "$1" | sort
}

bridge_faults_scenario() {
  board_start /tmp/7-device-spi.log || return 1
  local entry name wanted check=/tmp/7-check-board.log status served=0
  for entry in "${bridge_fault_cases[@]}"; do
    name=${entry%%|*}
    wanted=$(tr '|' '\n' <<<"${entry#*|}" | sort)
    board_cmd bridge-fault "$name" on || { echo "FAIL bridge-fault $name on: $BOARD_REPLY"; return 1; }
    status=0
    timeout 60 "$program" --check-board >"$check" 2>&1 || status=$?
    echo "--- $name"
    cat "$check"
    board_cmd bridge-fault "$name" off || { echo "FAIL bridge-fault $name off: $BOARD_REPLY"; return 1; }
    [ "$status" -eq 1 ] || { echo "FAIL $name: --check-board exited with $status, not 1"; return 1; }
    if [ "$(differing_facts "$check")" != "$wanted" ]; then
      # Under emulation a transfer may also come back late; only such extra lines are let by.
      # A slow busy answer that comes later still than the check waits for it answers the
      # request after it, the pin read that follows the transfers.
      local extra late='^transfer on GP[01] '
      [ "$name" = slow-busy ] && late='^(transfer on GP[01] |pin values \(0x31\))'
      extra=$(comm -13 <(echo "$wanted") <(differing_facts "$check") | grep -vE "$late" || true)
      if [ -n "$extra" ] || [ -n "$(comm -23 <(echo "$wanted") <(differing_facts "$check"))" ]; then
        echo "FAIL $name: DIFFERS on [$(differing_facts "$check" | paste -sd';')], wanted [$(paste -sd';' <<<"$wanted")]"
        return 1
      fi
    fi
    served=$((served + 1))
  done
  # Both bridge variants through the kernel: every fact holds, and the 0x40 answer's kind.
  local variant kind
  for variant in coarse exact; do
    kind=$([ "$variant" = coarse ] && echo request || echo applied)
    board_cmd bridge-variant "$variant" || { echo "FAIL bridge-variant $variant: $BOARD_REPLY"; return 1; }
    status=0
    timeout 60 "$program" --check-board >"$check" 2>&1 || status=$?
    echo "--- the $variant bridge"
    cat "$check"
    if ! grep -q "^ok       settings answer (0x40): .*; the bridge reports $kind\$" "$check"; then
      echo "FAIL the $variant bridge: no line telling the 0x40 answer's kind $kind"
      return 1
    fi
    if [ "$status" -ne 0 ] && [ -n "$(differing_facts "$check" | grep -vE '^transfer on GP[01] ' || true)" ]; then
      echo "FAIL the $variant bridge: DIFFERS on [$(differing_facts "$check" | paste -sd';')]"
      return 1
    fi
  done
  echo "PASS the gadget served each of the $served bridge faults on its own facts, and both bridge variants"
}

# The scenario with the device side ended on every path.
bridge_faults_session() {
  local status=0
  bridge_faults_scenario || status=$?
  board_stop
  return "$status"
}
