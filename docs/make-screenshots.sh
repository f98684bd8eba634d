#!/usr/bin/env bash
# Redraws the README's screenshots, docs/main-window.png, docs/virtual-board.png and
# docs/expected-display.png, and the same in English (…-en.png): the program on the virtual
# board with the expected display under Xvfb, connected, counting on port 1 and showing the
# date and time on port 2. Installs what is missing and builds the program and tests/e2e's X
# tool in ./test's build folder first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
# Wide enough for the main window, the board's window and the expected display side by side.
export VT_SCREEN_SIZE=${VT_SCREEN_SIZE:-2900x1000}
source tests/e2e/xsession.sh

vt_install "${VT_PACKAGES[@]}" "${VT_DESKTOP_TEST_PACKAGES[@]}"
# Configured as ./test configures it, so the two share one build.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BUILD_TESTS=ON \
  -DVT_SANITIZE= >/dev/null
cmake --build build/test --parallel "${VT_JOBS:-$(nproc)}" --target vt441x-tester vt-xtool
program=build/test/app/vt441x-tester
xtool=build/test/tests/e2e/vt-xtool

pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  vt_x_stop
}
trap finish EXIT

# shoot LANG BOARD_TITLE EXPECTED_TITLE SUFFIX: the program in language LANG, its three
# windows drawn into docs/main-window<SUFFIX>.png, docs/virtual-board<SUFFIX>.png and
# docs/expected-display<SUFFIX>.png.
shoot() {
  local lang=$1 board_title=$2 expected_title=$3 suffix=$4 main board expected card
  LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" --virtual-board --expected-display \
    --lang "$lang" >/dev/null 2>&1 &
  pid=$!
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20)
  board=$(vt_wait_window "$board_title" 10)
  expected=$(vt_wait_window "$expected_title" 10)
  vt_check_main_geometry "$main"
  vt_poll 10 "the status to show connected" vt_connected "$xtool"

  # Each card's model (its list at 62, 134) is the board's chips', the third entry, so the
  # expected display shows the digits the board shows. Port 1 (card at 80, 5): the first
  # demonstration, decimal counting. Port 2 (card at 375, 5): the last one, date and time.
  # The lists open on a click and take Home, Down and End.
  for card in 80 375; do
    vt_click $((card + 121)) $((5 + 144))
    sleep 0.2
    xdotool key Home Down Down Return
  done
  vt_click $((80 + 167)) $((5 + 202))
  sleep 0.2
  xdotool key Home Return
  vt_click $((80 + 141)) $((5 + 260))
  vt_click $((375 + 167)) $((5 + 202))
  sleep 0.2
  xdotool key End Return
  vt_click $((375 + 141)) $((5 + 260))
  sleep 1.5  # the count reaches a few digits; the board's window repaints 25 times a second

  vt_shot "docs/main-window$suffix.png" "$main"
  vt_shot "docs/virtual-board$suffix.png" "$board"
  vt_shot "docs/expected-display$suffix.png" "$expected"
  "$xtool" close "$main"
  wait "$pid"
  pid=""
  echo "wrote docs/main-window$suffix.png, docs/virtual-board$suffix.png and" \
    "docs/expected-display$suffix.png"
}

mkdir -p docs
vt_x_start
shoot zh "$VT_BOARD_TITLE" "预期显示" ""
shoot en "$VT_BOARD_TITLE_EN" "Expected display" "-en"
