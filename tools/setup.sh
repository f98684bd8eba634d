# Shared by ./run and ./test: installs the Debian packages the build and the program need,
# only those that are missing, so a second run is quick.
set -euo pipefail

VT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libhidapi-dev
  qt6-tools-dev qt6-l10n-tools
  libgtest-dev libgmock-dev
  fonts-noto-cjk
)

# For the program in a real window (tests/e2e/run.sh, docs/make-screenshots.sh) and the
# Debian package (packaging/check-deb.sh): an X server without a screen, input by xdotool,
# window sizes (xwininfo), screenshots (ImageMagick), Xlib for tests/e2e's X tool, and what
# CPack needs to find the package's dependencies.
VT_DESKTOP_TEST_PACKAGES=(
  xvfb xdotool x11-utils imagemagick libx11-dev
  dpkg-dev file desktop-file-utils
)

# For the reliability checks: clang and its runtime for the fuzz targets (tests/fuzz/run.sh),
# gdb for the thread stacks a hung stress test's watchdog prints.
VT_CHECK_PACKAGES=(clang libclang-rt-14-dev gdb)

vt_missing_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

vt_install() {
  local missing
  missing=$(vt_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: $missing"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

vt_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "${VT_JOBS:-$(nproc)}"
}
