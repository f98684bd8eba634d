#!/bin/bash
# Runs as the guest's first process, on the host's root file system (read-only; /tmp and /run
# are the guest's own), after tests/usb-vm/init.sh. Makes the USB gadget 04d8:00de, runs the
# scenarios and writes one line per scenario to /run/vt/results ("PASS n name: ..." or
# "FAIL n name: ..."), each scenario's output to /run/vt/n-name.log; then powers off.
# /run/vt/progress gets a line at each step (its speed first, then each scenario's start and
# end, each stress cycle): run.sh bounds the guest by the time between these lines.
set -uo pipefail
echo "vt-guest: started"
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp TMPDIR=/tmp LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/0
out=/run/vt
# shellcheck source=/dev/null
source "$out/config"
results=$out/results
: >"$results"
progress=$out/progress

finish() {
  sync
  echo o >/proc/sysrq-trigger
  sleep 30  # the first process must not end before the power goes
}
trap finish EXIT

mount -t configfs configfs /sys/kernel/config
ln -sf /proc/self/fd /dev/fd
mkdir -p /dev/shm /dev/pts "$XDG_RUNTIME_DIR"
mount -t tmpfs -o mode=1777 shm /dev/shm
chmod 700 "$XDG_RUNTIME_DIR"

# Used by the scenario files sourced below.
guest=$VT_BUILD/tests/usb-vm/vt-usb-vm-guest
board=$VT_BUILD/virtualboard/vt-gadget-board
program=$VT_BUILD/app/vt441x-tester
xtool=$VT_BUILD/tests/e2e/vt-xtool
: "$board" "$program" "$xtool"
# shellcheck source=tests/e2e/xsession.sh
source "$VT_SOURCE/tests/e2e/xsession.sh"

# --- the gadget: one HID function, 64-byte reports both ways, no report IDs, vendor page
gadget=/sys/kernel/config/usb_gadget/vt441x
udc=$(basename "$(compgen -G "/sys/class/udc/*" | head -n1)")
make_gadget() {
  mkdir "$gadget" || return 1
  echo 0x04d8 >"$gadget/idVendor"
  echo 0x00de >"$gadget/idProduct"
  echo 0x0200 >"$gadget/bcdUSB"
  mkdir "$gadget/strings/0x409"
  echo "0001234567" >"$gadget/strings/0x409/serialnumber"
  echo "USB-VM test" >"$gadget/strings/0x409/manufacturer"
  echo "USB to SPI bridge (simulated)" >"$gadget/strings/0x409/product"
  mkdir -p "$gadget/configs/c.1/strings/0x409"
  echo 100 >"$gadget/configs/c.1/MaxPower"
  mkdir "$gadget/functions/hid.usb0"
  echo 0 >"$gadget/functions/hid.usb0/protocol"
  echo 0 >"$gadget/functions/hid.usb0/subclass"
  echo 64 >"$gadget/functions/hid.usb0/report_length"
  # Usage page 0xff00, usage 1, collection; 64 input bytes, 64 output bytes of 0..255.
  printf '\x06\x00\xff\x09\x01\xa1\x01\x15\x00\x26\xff\x00\x75\x08\x95\x40\x09\x01\x81\x02\x95\x40\x09\x01\x91\x02\xc0' \
    >"$gadget/functions/hid.usb0/report_desc"
  ln -s "$gadget/functions/hid.usb0" "$gadget/configs/c.1/"
  echo "$udc" >"$gadget/UDC"
}

# vt_progress WHAT...: a step done, for run.sh's bound.
vt_progress() {
  echo "$(vt_now_ms) $*" >>"$progress"
}

# --- the guest's speed: a fixed piece of the scenarios' kind of work (programs started from
# the 9p root, a shell loop), timed once at boot and set against the same piece on a quiet
# machine under TCG with two cores of its own. Its ratio (VT_SPEED_PCT, 100 or more) scales
# the stress run's cycles down and every wait the scenarios make up.
CalibrationQuietMs=1600
QuietFixedSeconds=60  # boot and every scenario but the stress run's cycles, on a quiet machine
QuietCycleMs=1700     # one stress cycle there
# The fewest stress cycles that still show what the stress run is for: 20 cycles are 16
# unplugs with the program's reconnection under way (while the kernel enumerates, while the
# program opens and configures), 4 where it must be back, both demonstrations unplugged
# mid-transfer and restarted twice (cycles 10 and 20), and a user's write on each port (the
# group register of port 1 at 10, a digit of port 2 at 20).
StressFloorCycles=20
# The longest a single step waits on a quiet machine (a board check's timeout); run.sh's
# bound is this, scaled, between two progress lines.
QuietStepSeconds=120
calibration_piece() {
  grep -c . /proc/self/status >/dev/null
  sed -n 1p "$out/config" >/dev/null
}
calibrate() {
  local start i
  calibration_piece  # the programs read in once: not part of the time
  start=$(vt_now_ms)
  for ((i = 0; i < 4; i++)); do
    calibration_piece
  done
  echo $(($(vt_now_ms) - start))
}

# vt_scaled SECONDS: SECONDS at this guest's speed.
vt_scaled() {
  echo $((($1 * VT_SPEED_PCT + 99) / 100))
}

hidraw_present() {
  compgen -G "/dev/hidraw*" >/dev/null
}

# scenario N NAME COMMAND...: runs COMMAND with its output in N-NAME.log; its last PASS or
# FAIL line is the scenario's result (FAIL also when it exits non-zero).
scenario() {
  local n=$1 name=$2
  shift 2
  if [ -n "${VT_ONLY:-}" ] && [[ " $VT_ONLY " != *" $n "* ]]; then
    return 0
  fi
  local log=$out/$n-$name.log status=0 line
  local started
  started=$(vt_now_ms)
  vt_progress "scenario $n $name"
  "$@" >"$log" 2>&1 || status=$?
  line=$(grep -E '^(PASS|FAIL)( |$)' "$log" | tail -n1)
  [ -n "$line" ] || line="FAIL no result (exit $status)"
  if [ "$status" -ne 0 ] && [ "${line%% *}" = PASS ]; then
    line="FAIL exit $status after: ${line#PASS }"
  fi
  echo "${line%% *} $n $name: ${line#* } [$((($(vt_now_ms) - started) / 100))00 ms]" | sed 's/: PASS$/:/' >>"$results"
  grep '^MEASURE ' "$log" >>"$results" || true
  vt_progress "scenario $n $name done"
  echo "vt-guest: scenario $n $name done"
}

# Before the guest's speed is known: a bound for a slow one.
if ! make_gadget || ! vt_poll 30 "the gadget's nodes" hidraw_present || [ ! -e /dev/hidg0 ]; then
  echo "FAIL 0 gadget: the USB gadget did not appear (udc '$udc')" >>"$results"
  exit 1
fi
echo "vt-guest: gadget up"
calibration_ms=$(calibrate)
VT_SPEED_PCT=$((calibration_ms * 100 / CalibrationQuietMs))
((VT_SPEED_PCT >= 100)) || VT_SPEED_PCT=100
VT_STRESS_CYCLES=$((VT_VM_CYCLES * 100 / VT_SPEED_PCT))
floor=$((VT_VM_CYCLES < StressFloorCycles ? VT_VM_CYCLES : StressFloorCycles))
((VT_STRESS_CYCLES >= floor)) || VT_STRESS_CYCLES=$floor
export VT_SPEED_PCT VT_STRESS_CYCLES
vt_progress "calibrated ms=$calibration_ms quiet-ms=$CalibrationQuietMs speed-pct=$VT_SPEED_PCT" \
  "cycles=$VT_STRESS_CYCLES of=$VT_VM_CYCLES step-s=$(vt_scaled $QuietStepSeconds)" \
  "expect-s=$(vt_scaled $((QuietFixedSeconds + VT_STRESS_CYCLES * QuietCycleMs / 1000)))"

scenario 1 driver "$guest" driver /dev/hidg0 "$gadget/UDC" "$udc"
scenario 2 replug "$guest" replug /dev/hidg0 "$gadget/UDC" "$udc"
source "$VT_SOURCE/tests/usb-vm/permissions.sh"
scenario 3 permissions permissions_scenario

source "$VT_SOURCE/tests/usb-vm/program.sh"
# The X server, started here rather than beside the first scenarios, whose timings it would
# disturb; under emulation its start (keymaps compiled, fonts read) takes seconds.
program_scenarios() {
  local x_display=/tmp/x-display
  Xvfb -displayfd 3 -screen 0 "${VT_SCREEN_SIZE}x24" -nolisten tcp -noreset 3>"$x_display" \
    >/tmp/xvfb.log 2>&1 &
  VT_XVFB_PID=$!  # ended by vt_x_stop
  export VT_XVFB_PID
  if ! vt_poll "$(vt_scaled 60)" "the X server to start" test -s "$x_display"; then
    echo "FAIL 4 whole-program: no X server within $(vt_scaled 60) s: $(tail -n 3 /tmp/xvfb.log)" >>"$results"
    vt_x_stop
    return 1
  fi
  DISPLAY=":$(head -n1 "$x_display")"
  export DISPLAY
  scenario 4 whole-program in_session whole_program_scenario
  scenario 5 stress in_session stress_scenario
  vt_x_stop
}
in_session() {
  local status=0
  "$@" || status=$?
  program_kill
  board_stop
  return "$status"
}
if [ -z "${VT_ONLY:-}" ] || [[ " $VT_ONLY " == *" 4 "* ]] || [[ " $VT_ONLY " == *" 5 "* ]]; then
  program_scenarios
fi
scenario 6 stall "$guest" stall /dev/hidg0 "$gadget/UDC" "$udc"
source "$VT_SOURCE/tests/usb-vm/faults.sh"
scenario 7 bridge-faults bridge_faults_session
source "$VT_SOURCE/tests/usb-vm/script.sh"
scenario 8 script script_session
