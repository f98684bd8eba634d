# shellcheck shell=bash
# For tests/e2e/run.sh: an accessibility bus of our own beside the X server of xsession.sh,
# so a screen reader's view of the program can be checked (tests/e2e/atspi_check.py, Debian's
# pyatspi). A D-Bus session bus and the AT-SPI bus launcher each run in a process group of
# their own, and vt_atspi_stop ends both groups, with all they started. Source it after
# xsession.sh; every function returns non-zero on failure.

VT_ATSPI_LAUNCHER=${VT_ATSPI_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}
VT_ATSPI_PYTHON=${VT_ATSPI_PYTHON:-/usr/bin/python3}
VT_ATSPI_GROUPS=()

# True where the session bus, the AT-SPI bus and Python's binding to it are installed.
vt_atspi_available() {
  command -v dbus-daemon >/dev/null && [ -x "$VT_ATSPI_LAUNCHER" ] &&
    [ -x "$VT_ATSPI_PYTHON" ] && "$VT_ATSPI_PYTHON" -c 'import pyatspi' 2>/dev/null
}

# vt_atspi_start: a session bus (DBUS_SESSION_BUS_ADDRESS is set to it) and the AT-SPI bus on
# it, with the registry that lists the applications; the wait for each is bounded.
vt_atspi_start() {
  local addrfile
  addrfile=$(mktemp)
  # setsid: the bus leads a process group of its own (a background job is no group leader,
  # so setsid needs no fork and $! is the bus itself).
  setsid dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$addrfile" \
    >/dev/null 2>&1 &
  VT_ATSPI_GROUPS+=("$!")
  bus_told() { [ -s "$addrfile" ] && [ "$(tail -c1 "$addrfile")" = "" ]; }
  if ! vt_poll 10 "the session bus to start" bus_told; then
    rm -f "$addrfile"
    return 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$addrfile")
  export DBUS_SESSION_BUS_ADDRESS
  rm -f "$addrfile"
  setsid "$VT_ATSPI_LAUNCHER" --launch-immediately >/dev/null 2>&1 &
  VT_ATSPI_GROUPS+=("$!")
  vt_poll 10 "the AT-SPI registry" vt_atspi_check desktop >/dev/null
}

# vt_atspi_check ARGS...: tests/e2e/atspi_check.py on the accessibility bus, 20 s at most.
vt_atspi_check() {
  timeout 20 "$VT_ATSPI_PYTHON" "$(dirname "${BASH_SOURCE[0]}")/atspi_check.py" "$@"
}

# True while a process of group $1 runs.
vt_group_running() {
  pgrep -g "$1" >/dev/null
}

# vt_atspi_stop: ends both groups, the buses and all they started: asked first, then forced
# after 5 s.
vt_atspi_stop() {
  local group
  for group in "${VT_ATSPI_GROUPS[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null || true
  done
  for group in "${VT_ATSPI_GROUPS[@]}"; do
    group_gone() { ! vt_group_running "$group"; }
    if ! vt_poll 5 "the accessibility bus's processes to end" group_gone 2>/dev/null; then
      kill -KILL -- "-$group" 2>/dev/null || true
    fi
    wait "$group" 2>/dev/null || true
  done
  VT_ATSPI_GROUPS=()
  unset DBUS_SESSION_BUS_ADDRESS
}
