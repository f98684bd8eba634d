# Shared by ./run and ./test: installs the Debian packages the build and the program need
# (help2man makes the manual page; sigrok-cli reads the virtual board's wire in a test;
# python3 runs the script tests and the documentation's example), only those that are
# missing, so a second run is quick.
set -euo pipefail

VT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libhidapi-dev libxcb1-dev
  qt6-tools-dev qt6-l10n-tools
  libgtest-dev libgmock-dev
  python3
  help2man
  fonts-noto-cjk qt6-translations-l10n
  sigrok-cli
)

# For the program in a real window (tests/e2e/run.sh, docs/make-screenshots.sh) and the
# Debian package (packaging/check-deb.sh): an X server without a screen, input by xdotool,
# window sizes (xwininfo), screenshots (ImageMagick), Xlib for tests/e2e's X tool, a session
# bus with the AT-SPI bus and Python's binding to it for the screen reader's view (pgrep, of
# procps, to see that they ended), what CPack needs to find the package's dependencies,
# Debian's checks of a package (lintian, appstreamcli, man) and the clean tree it is
# installed into.
VT_DESKTOP_TEST_PACKAGES=(
  xvfb xdotool x11-utils imagemagick libx11-dev
  dbus at-spi2-core python3-pyatspi procps
  dpkg-dev file desktop-file-utils
  lintian appstream man-db debootstrap
)

# For the reliability checks: clang and its runtime for the fuzz targets (tests/fuzz/run.sh),
# gdb for the thread stacks a hung stress test's watchdog prints.
VT_CHECK_PACKAGES=(clang libclang-rt-14-dev gdb)

# For the USB stack in a virtual machine (tests/usb-vm/run.sh): QEMU, Debian's kernel and its
# modules, static busybox and the tools for the guest's initramfs, udev in the guest; the
# program runs there under Xvfb (VT_DESKTOP_TEST_PACKAGES).
VT_VM_TEST_PACKAGES=(
  qemu-system-x86 linux-image-amd64 busybox-static kmod cpio xz-utils systemd udev util-linux
)

# For the Windows build and its tests (packaging/windows/build.sh, packaging/check-windows.sh):
# MinGW-w64 with posix threads, Debian's source packages unpacked (dpkg-dev, patch, xz), Wine
# to run the programs, a small window manager for the real window under Xvfb, zip and NSIS
# for the installer.
VT_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  dpkg-dev patch xz-utils
  wine wine64
  xvfb openbox xdotool x11-utils zip unzip nsis
)

# The names of the packages above on Fedora and RHEL (dnf), for a machine without apt-get;
# those not listed have no counterpart there that the scripts were tried with.
declare -A VT_DNF_NAMES=(
  [cmake]=cmake [ninja-build]=ninja-build [g++]=gcc-c++ [pkg-config]=pkgconf-pkg-config
  [qt6-base-dev]=qt6-qtbase-devel [libgl-dev]=mesa-libGL-devel [libhidapi-dev]=hidapi-devel
  [libxcb1-dev]=libxcb-devel [qt6-tools-dev]=qt6-qttools-devel [qt6-l10n-tools]=qt6-linguist
  [libgtest-dev]=gtest-devel [libgmock-dev]=gmock-devel [help2man]=help2man
  [fonts-noto-cjk]=google-noto-sans-cjk-fonts [qt6-translations-l10n]=qt6-qttranslations
  [xvfb]=xorg-x11-server-Xvfb [xdotool]=xdotool [x11-utils]=xorg-x11-utils
  [imagemagick]=ImageMagick [libx11-dev]=libX11-devel [file]=file
  [desktop-file-utils]=desktop-file-utils [appstream]=appstream [man-db]=man-db
  [clang]=clang [libclang-rt-14-dev]=compiler-rt [gdb]=gdb
  [python3]=python3 [sigrok-cli]=sigrok-cli [dbus]=dbus-daemon [at-spi2-core]=at-spi2-core
  [python3-pyatspi]=python3-pyatspi [procps]=procps-ng
)

# vt_no_apt_advice PACKAGES...: on the standard error, what to install by hand where there is
# no apt-get: the dnf command with the Fedora names, and the Debian names for other systems.
vt_no_apt_advice() {
  local fedora=() elsewhere=() p
  for p in "$@"; do
    if [ -n "${VT_DNF_NAMES[$p]:-}" ]; then
      fedora+=("${VT_DNF_NAMES[$p]}")
    else
      elsewhere+=("$p")
    fi
  done
  {
    echo "apt-get is not on this system, so nothing is installed: install what the build needs"
    echo "yourself, then run again (the build goes on and stops where something is missing)."
    echo "  Fedora, RHEL (dnf): sudo dnf install ${fedora[*]}"
    [ "${#elsewhere[@]}" -eq 0 ] || echo "  without a dnf name (Debian's names): ${elsewhere[*]}"
    echo "  elsewhere, the same by their Debian names: $*"
  } >&2
}

vt_missing_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

# How long vt_apt waits for Debian's package-manager lock, and how often it tries again.
VT_APT_LOCK_WAIT=${VT_APT_LOCK_WAIT:-600}
VT_APT_RETRY_SECONDS=${VT_APT_RETRY_SECONDS:-3}

# vt_apt ARGS...: `apt-get -qq ARGS` (as root, through sudo if need be). While another
# program holds the package manager's lock (another install, the daily update), it says so
# once and tries again, for VT_APT_LOCK_WAIT seconds at most; any other error fails at once.
# Its own lock wait does not serve here: apt-get update does not wait at all, and both wait
# without a word under -qq.
vt_apt() {
  local sudo="" errors status said=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local deadline=$(($(date +%s) + VT_APT_LOCK_WAIT))
  errors=$(mktemp)
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -qq "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] ||
      ! grep -qiE "could not get lock|unable to acquire|unable to lock" "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      cat "$errors" >&2
      echo "gave up waiting for the package manager's lock after ${VT_APT_LOCK_WAIT} s" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ -z "$said" ]; then
      echo "waiting for the package manager's lock, which another program holds" \
        "(at most ${VT_APT_LOCK_WAIT} s): $(grep -m1 -iE "lock" "$errors")" >&2
      said=1
    fi
    sleep "$VT_APT_RETRY_SECONDS"
  done
}

vt_install() {
  local missing
  if ! command -v apt-get >/dev/null 2>&1; then
    vt_no_apt_advice "$@"
    return 0
  fi
  missing=$(vt_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  vt_apt update
  # shellcheck disable=SC2086
  vt_apt install -y --no-install-recommends $missing
}

vt_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "${VT_JOBS:-$(nproc)}"
}

# What ./test tells after its tests: the lines of LastTest.log that say what the stress,
# shutdown and virtual-machine tests reached.
VT_RESULT_LINES='^stress: seed=[0-9]* demos\|^shutdown: \|^usb-vm: \|^PASS [0-9] \|^MEASURE '

# vt_run_tests BUILD_DIR CTEST_ARGS...: runs the build's tests with ctest, then tells what the
# long tests reached (VT_RESULT_LINES) and, when any failed, which ones and where the output
# of each begins in ctest's log, and how to run them again. Returns ctest's status: a failure
# is told whole before the caller stops on it.
vt_run_tests() {
  local dir records status=0
  dir=$(cd "$1" && pwd)
  shift
  records=$dir/Testing/Temporary
  # A list left by an earlier run would name tests this run did not fail.
  rm -f "$records/LastTestsFailed.log"
  (cd "$dir" && ctest "$@") || status=$?
  grep -h "$VT_RESULT_LINES" "$records/LastTest.log" 2>/dev/null || true
  [ "$status" -eq 0 ] || vt_tell_failed_tests "$records" "$status"
  return "$status"
}

# vt_tell_failed_tests RECORDS_DIR STATUS: on the standard error, the tests of the run that
# ctest lists in RECORDS_DIR/LastTestsFailed.log, each with the line of LastTest.log where
# its output begins.
vt_tell_failed_tests() {
  local records=$1 status=$2 entry name line
  local failed=$records/LastTestsFailed.log log=$records/LastTest.log
  {
    echo
    if [ ! -s "$failed" ]; then
      echo "ctest failed (exit status $status) and named no failed test: see its output above" \
        "and $log"
      return 0
    fi
    echo "FAILED: $(wc -l <"$failed") test(s), exit status $status; the output of each is in" \
      "$log, from the line given:"
    while IFS= read -r entry; do
      name=${entry#*:}
      # ctest heads a test's output with "<number>/<count> Testing: <name>".
      line=$(NUMBER=${entry%%:*} NAME=$name awk '
        index($0, ENVIRON["NUMBER"] "/") == 1 &&
        substr($0, index($0, " Testing: ") + 10) == ENVIRON["NAME"] { print NR; exit }' \
        "$log" 2>/dev/null)
      echo "  $name${line:+  (line $line)}"
    done <"$failed"
    echo "Run them again: cd $(dirname "$(dirname "$records")") &&" \
      "QT_QPA_PLATFORM=offscreen ctest --rerun-failed --output-on-failure"
  } >&2
}
