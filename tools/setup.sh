# Shared by ./run and ./test: installs the Debian packages the build and the program need,
# only those that are missing, so a second run is quick.
set -euo pipefail

VT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libhidapi-dev
  libgtest-dev libgmock-dev
  fonts-noto-cjk
)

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
  cmake --build "$dir" --parallel "$(nproc)"
}
