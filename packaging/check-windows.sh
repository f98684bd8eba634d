#!/usr/bin/env bash
# The Windows build, checked on Debian: builds it (packaging/windows/build.sh, with the cross
# prefix cached outside the clone), runs the whole test suite under Wine with Qt's offscreen
# platform, makes the zip and the installer (packaging/windows/bundle.sh), installs and
# removes that under Wine (installer-check.sh), unpacks the zip into a folder of its own
# and runs the real-window check of the Linux build (tests/e2e/run.sh: a register write, a
# demonstration started and stopped, the SPI log, the close) on the unpacked program under
# Wine on Xvfb with openbox, in a Wine prefix of its own where no path leads to the build's
# DLLs. Exits 0 only when all of it passed. Run as root or with sudo rights.
#   packaging/check-windows.sh [XTOOL]
# XTOOL: the built vt-xtool (tests/e2e/XWindowTool.cpp); without it, it is compiled here.
# VT_JOBS: build jobs and parallel tests (default: one per core). The zip, the installer, the
# real window's screenshots and SPI log are left in artifacts/windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
source packaging/windows/wine-env.sh
source packaging/windows/skips.sh
source packaging/windows/failures.sh
started=$(date +%s)
build=build/windows
out=$(realpath -m artifacts/windows)
jobs=${VT_JOBS:-$(nproc)}

fail() {
  echo "windows check: $*" >&2
  exit 1
}

elapsed() {
  echo "$(($(date +%s) - started)) s"
}

vt_install "${VT_PACKAGES[@]}" "${VT_DESKTOP_TEST_PACKAGES[@]}" "${VT_WINDOWS_PACKAGES[@]}"
packaging/windows/build.sh "$build"
prefix=$(sed -n 's/^VT_WINDOWS_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -d "$prefix" ] || fail "the build names no cross prefix"

xtool=${1:+$(realpath "$1")}
if [ -z "$xtool" ]; then
  mkdir -p build/windows-host
  xtool=$(realpath build/windows-host/vt-xtool)
  c++ -std=c++20 -O2 -Wall -Wextra -Werror tests/e2e/XWindowTool.cpp -lX11 -o "$xtool"
fi

unpacked=$(mktemp -d)
finish() {
  vt_wine_stop
  rm -rf "$unpacked"
}
trap finish EXIT

# The tests, in the build's Wine prefix, where the DLLs are found in the cross prefix.
vt_wine_start "$build/wine" "$prefix/bin" "$(vt_mingw_runtime_dir)" /usr/x86_64-w64-mingw32/lib
vt_wine_set QT_QPA_PLATFORM offscreen
# The fonts the Linux build's widget tests see (the Chinese family the window picks where
# Tahoma is missing): the offscreen platform on Windows reads fonts from one folder only.
vt_wine_set QT_QPA_FONTDIR "$(vt_wine_path /usr/share/fonts/opentype/noto)"
echo "windows check: the tests under Wine ($(elapsed) so far)"
ctest_output=$unpacked/ctest.txt
status=0
vt_run_tests "$build" --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error |
  tee "$ctest_output" || status=$?
# Kept before any test is run again, which would write the file anew.
test_log=$unpacked/LastTest.log
cp "$build/Testing/Temporary/LastTest.log" "$test_log"
if [ "$status" -ne 0 ]; then
  rerun=$(vt_wine_rerunnable "$ctest_output" "$test_log") || fail "tests failed under Wine"
  while IFS= read -r name; do
    echo "windows check: a failure of Wine's, not the test's (killed at its end, or nothing" \
      "printed at all): run once more on its own: $name" >&2
    # What ctest recorded of the failed run, for whoever looks into it.
    NAME=$name awk '/^[0-9]+\/[0-9]+ Testing: / { on = substr($0, index($0, " Testing: ") + 10) == ENVIRON["NAME"] }
      on { print } on && /^Test time/ { exit }' "$test_log" >&2
    pattern=$(printf '%s' "$name" | sed 's/[][\\.*^$()+?{}|]/\\&/g')
    (cd "$build" && ctest --output-on-failure --timeout 300 -R "^$pattern\$") ||
      fail "$name failed again under Wine"
  done <<<"$rerun"
fi
vt_wine_stop
vt_tell_skips "$ctest_output" "$test_log" ||
  fail "a test was skipped without saying why"

packaging/windows/bundle.sh "$build" "$prefix" "$out"
packaging/windows/installer-check.sh "$(ls "$out"/vt441x-tester-*-win64-setup.exe)" ||
  fail "the installer check failed"
zip=$(ls "$out"/vt441x-tester-*-win64.zip)
unzip -q "$zip" -d "$unpacked"
program=$(ls "$unpacked"/vt441x-tester-*-win64/vt441x-tester.exe)

# The unpacked program in a real window, in a Wine prefix without any path to the build.
# The prefix is made first and its processes ended: made without a display, its desktop
# process would stay without one, and no window could be created.
vt_wine_start "$unpacked/wine"
vt_wine_stop
launcher=$unpacked/vt441x-tester
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$program" >"$launcher"
chmod +x "$launcher"
echo "windows check: the unpacked program in a real window ($(elapsed) so far)"
VT_E2E_LINUX_DESKTOP=0 \
  VT_E2E_WINDOW_MANAGER="openbox --config-file $(realpath packaging/windows/openbox-rc.xml)" \
  tests/e2e/run.sh "$launcher" "$xtool" "$out/e2e" || fail "the real-window check failed"
vt_wine_stop

echo "windows check: passed in $(elapsed): $zip"
