#!/usr/bin/env bash
# The program's identity on an X server of its own: the main window carries the icon in
# the sizes a window manager draws (_NET_WM_ICON: Qt leaves out the 256 x 256 one, which
# menus take from the installed icon theme), and its WM_CLASS names the installed
# desktop entry, so that the desktop matches the window to its menu entry.
#   tests/e2e/identity.sh PROGRAM DESKTOP_FILE
set -uo pipefail
program=$1
desktop_file=$2
source "$(dirname "$0")/xsession.sh"
# shellcheck source=tests/packaging/check.sh
source "$(dirname "$0")/../packaging/check.sh"
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  vt_x_stop
}
trap cleanup EXIT
vt_x_start || exit 1

# On the X server, whatever platform the caller chose for its own tests.
env -u QT_QPA_PLATFORM LANG=C.UTF-8 timeout -k 5 120 "$program" --virtual-board --lang en \
  >/dev/null 2>&1 &
pid=$!
window=$(vt_wait_window "$VT_MAIN_TITLE" 60) || exit 1
properties=$(xprop -id "$window")
for size in 16 32 48 64 128; do
  check "the window's icon has its ${size} x ${size} picture" \
    grep -qF "Icon ($size x $size):" <<<"$properties"
done
entry=$(basename "$desktop_file" .desktop)
check "WM_CLASS names the desktop entry ($entry)" \
  grep -qE "^WM_CLASS\(STRING\) = \"$entry\"" <<<"$properties"

[ "$failures" -eq 0 ]
