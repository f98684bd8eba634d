# shellcheck shell=bash disable=SC2034  # the names are for the scripts that source this
# Shared by tests/e2e/run.sh, docs/make-screenshots.sh and packaging/check-deb.sh: an X
# server of our own (Xvfb, no window manager), the program's windows on it, bounded waits,
# and screenshots. Source it; every function returns non-zero on failure.

VT_SCREEN_SIZE=${VT_SCREEN_SIZE:-1600x900}
VT_MAIN_TITLE="Vantrel VT441x Tester V1.1"
VT_BOARD_TITLE="虚拟板"
VT_BOARD_TITLE_EN="Virtual board"

# The client area of the main window, and the status symbol inside it (its top-left 64 x 64
# square at 8, 8). A column through the trident's shaft is black once connected and grey
# before: brightness well below VT_CONNECTED_BELOW means connected.
VT_MAIN_WIDTH=668
VT_MAIN_HEIGHT=661
VT_SHAFT_AREA=(39 24 3 20)
VT_CONNECTED_BELOW=110

vt_now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# vt_poll SECONDS WHAT COMMAND...: runs COMMAND every 50 ms until it succeeds; after SECONDS
# it reports that WHAT never came and fails.
vt_poll() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$(($(vt_now_ms) + seconds * 1000))
  until "$@"; do
    if (($(vt_now_ms) > deadline)); then
      echo "timed out after ${seconds} s waiting for: $what" >&2
      return 1
    fi
    sleep 0.05
  done
}

# vt_x_start [LOG]: starts Xvfb on a display number it picks itself and sets DISPLAY;
# vt_x_stop ends it. The server's own output goes to LOG (a temporary file without it), shown
# when it does not start. A loaded host may take many seconds to start it: the wait is bounded
# by VT_X_START_SECONDS (60), and ends at once when the server has exited.
vt_x_start() {
  local log=${1:-} fdfile
  if [ -z "$log" ]; then
    log=$(mktemp)
    VT_X_TEMP_LOG=$log
  fi
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${VT_SCREEN_SIZE}x24" -nolisten tcp -noreset \
    3>"$fdfile" >"$log" 2>&1 &
  VT_XVFB_PID=$!
  # The display number and its line break, once the server listens.
  display_told() { [ "$(tail -c1 "$fdfile" 2>/dev/null)" = "" ] && [ -s "$fdfile" ]; }
  server_up_or_gone() { display_told || ! vt_running "$VT_XVFB_PID"; }
  if ! vt_poll "${VT_X_START_SECONDS:-60}" "the X server to start" server_up_or_gone ||
    ! display_told; then
    if ! vt_running "$VT_XVFB_PID"; then
      echo "the X server exited before it was ready; its output ($log):" >&2
    else
      echo "the X server's output so far ($log):" >&2
    fi
    sed 's/^/  Xvfb: /' "$log" >&2
    vt_x_stop
    rm -f "$fdfile"
    return 1
  fi
  DISPLAY=":$(head -n1 "$fdfile")"
  export DISPLAY
  rm -f "$fdfile"
}

vt_x_stop() {
  if [ -n "${VT_XVFB_PID:-}" ]; then
    kill "$VT_XVFB_PID" 2>/dev/null || true
    wait "$VT_XVFB_PID" 2>/dev/null || true
    VT_XVFB_PID=""
  fi
  if [ -n "${VT_X_TEMP_LOG:-}" ]; then
    rm -f "$VT_X_TEMP_LOG"
    VT_X_TEMP_LOG=""
  fi
}

# True while process PID runs (a finished child that was not yet waited for does not count).
vt_running() {
  local state
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != "Z" ]
}

# vt_window TITLE: the id of the visible window with exactly that title, if there is one.
vt_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id")" = "$1" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# vt_wait_window TITLE SECONDS: waits for the window and prints its id.
vt_wait_window() {
  vt_poll "$2" "a window titled '$1'" vt_window "$1" >/dev/null && vt_window "$1"
}

# vt_check_main_geometry ID: the main window's client area must lie at the screen's top-left
# at its fixed size, or the controls are not where the test clicks.
vt_check_main_geometry() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  if [ "$X,$Y,$WIDTH,$HEIGHT" != "0,0,$VT_MAIN_WIDTH,$VT_MAIN_HEIGHT" ]; then
    echo "main window at $X,$Y size ${WIDTH}x$HEIGHT, not 0,0 size ${VT_MAIN_WIDTH}x$VT_MAIN_HEIGHT" >&2
    return 1
  fi
}

# vt_connected XTOOL: true once the status symbol shows the connected (black) picture.
vt_connected() {
  local brightness
  brightness=$("$1" mean "${VT_SHAFT_AREA[@]}") || return 1
  [ "$brightness" -lt "$VT_CONNECTED_BELOW" ]
}

# vt_click X Y: one left click at that point of the screen (= of the main window's client
# area, which lies at 0, 0).
vt_click() {
  xdotool mousemove --sync "$1" "$2" click 1
}

# vt_shot FILE [WINDOW]: a PNG of the whole screen, or of one window.
vt_shot() {
  import -window "${2:-root}" "$1"
}
