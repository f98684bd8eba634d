#!/usr/bin/env bash
# Builds the Debian package in a Release build, installs it as a user would
# (apt-get install ./file.deb, which brings its dependencies), starts the installed program,
# and removes (purges) the package again so the machine stays as it was. Run as root (CI) or
# with sudo.
#   packaging/check-deb.sh [XTOOL]
# XTOOL (tests/e2e/XWindowTool.cpp, built with the tests): with it and Xvfb, the installed
# program also starts in a real window, connects to the virtual board and is closed.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
source tests/e2e/xsession.sh
xtool=${1:+$(realpath "$1")}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
installed=/usr/bin/vt441x-tester
version=$(sed -n 's/^project(vt441x-tester VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

vt_build build/package -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=OFF -DVT_SANITIZE=
rm -f build/package/vt441x-tester_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(realpath build/package/vt441x-tester_"$version"_*.deb)
echo "package: $deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libhidapi-hidraw0 fonts-noto-cjk; do
  grep -q "$needed" <<<"$depends" || { echo "the package does not depend on $needed" >&2; exit 1; }
done

remove() {
  vt_x_stop
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq vt441x-tester >/dev/null || true
}
trap remove EXIT
# Its dependencies come from the package lists; fetch them first when they are too old.
if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
fi

[ "$("$installed" --version)" = "vt441x-tester $version" ] || { echo "wrong --version" >&2; exit 1; }
if ldd "$installed" | grep -q "not found"; then
  ldd "$installed" >&2
  echo "the installed program misses a library" >&2
  exit 1
fi
test -f /usr/lib/udev/rules.d/60-vt441x-bridge.rules
test -f /usr/share/applications/vt441x-tester.desktop

# Without a display: it must stay up (timeout ends it) rather than fail at start.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$installed" --virtual-board >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || { echo "the installed program ended with $status on offscreen" >&2; exit 1; }
echo "installed program stays up on the offscreen platform"

# In a real window: connected to the virtual board, then closed by its window, exit 0.
if [ -n "$xtool" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  vt_x_start
  QT_QPA_PLATFORM=xcb "$installed" --virtual-board >/dev/null 2>&1 &
  pid=$!
  main=$(vt_wait_window "$VT_MAIN_TITLE" 20)
  vt_poll 10 "the installed program to connect" vt_connected "$xtool"
  "$xtool" close "$main"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "the installed program exited with $status" >&2; exit 1; }
  echo "installed program connects to the virtual board in a real window and closes with 0"
fi
echo "package check passed"
