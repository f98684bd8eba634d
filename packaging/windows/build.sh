#!/usr/bin/env bash
# Builds VT441x Tester for 64-bit Windows on Debian, from Debian's packages only:
#   packaging/windows/build.sh [BUILD_DIR]      (default build/windows)
# Installs MinGW-w64, Wine and the host Qt tools; fetches Debian's source packages of qtbase,
# hidapi and googletest (the versions of the host's own Qt, hidapi and GoogleTest) and builds
# them for Windows into a prefix cached outside the clone, under VT_WINDOWS_CACHE
# (/var/cache/vt441x-tester-windows), one folder per key: the source versions, the
# compiler's version and a hash of the scripts that build the prefix. Only a missing prefix
# is built, in a folder of its own renamed into place when complete, so an interrupted build
# is never taken for a finished one. Then the program and its tests, in a Release build with
# the toolchain file; the test cases are listed by running the test programs under Wine.
# VT_JOBS: parallel jobs (default: one per core). Run as root or with sudo rights.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root"
source tools/setup.sh
# shellcheck source=packaging/windows/wine-env.sh
source "$here/wine-env.sh"
# shellcheck source=packaging/windows/cache.sh
source "$here/cache.sh"
build=$(realpath -m "${1:-build/windows}")
jobs=${VT_JOBS:-$(nproc)}
cache=${VT_WINDOWS_CACHE:-/var/cache/vt441x-tester-windows}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

vt_install "${VT_PACKAGES[@]}" "${VT_WINDOWS_PACKAGES[@]}"

# source_of BINARY_PACKAGE: "SOURCE VERSION" of the installed package.
source_of() {
  dpkg-query -W -f='${source:Package} ${source:Version}' "$1"
}

# deb-src entries for the suites the machine's deb entries use, unless it has some already.
# apt-get source finds nothing without them.
ensure_deb_src() {
  apt-cache showsrc "$1" 2>/dev/null | grep -q '^Package:' && return 0
  local list=/etc/apt/sources.list.d/vt441x-tester-deb-src
  {
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
      awk 'BEGIN { RS=""; ORS="\n\n" }
        /(^|\n)Types:[^\n]*deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/ &&
        !/(^|\n)Enabled: *no/ {
          sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
  } | $sudo tee "$list.sources" >/dev/null
  if grep -qE '^deb ' /etc/apt/sources.list 2>/dev/null; then
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "$list.list" >/dev/null
  fi
  vt_apt update
}

# fetch_source DIR NAME SOURCE VERSION: the Debian source package unpacked as DIR/NAME.
fetch_source() {
  local dir=$1 name=$2 package=$3 version=$4
  (cd "$dir/download" && apt-get source --download-only -qq "$package=$version" >/dev/null 2>&1) ||
    { echo "windows: could not download the source of $package $version" >&2; return 1; }
  dpkg-source --no-check -x "$dir/download/${package}_${version#*:}.dsc" "$dir/$name" >/dev/null
}

# build_prefix WORK: Debian's sources unpacked in WORK and the prefix built into WORK/stage.
build_prefix() {
  local work=$1
  ensure_deb_src "${qt%% *}"
  mkdir "$work/download"
  fetch_source "$work" qtbase "${qt%% *}" "${qt#* }"
  fetch_source "$work" hidapi "${hidapi%% *}" "${hidapi#* }"
  fetch_source "$work" googletest "${gtest%% *}" "${gtest#* }"
  "$here/prefix.sh" "$work" "$work/stage" "$jobs"
}

# The key of the prefix: the versions of the Debian sources (those of the host's own Qt,
# hidapi and GoogleTest, whose tools and headers must match), the compiler's, and a hash of
# the scripts that build it.
qt=$(source_of qt6-base-dev) hidapi=$(source_of libhidapi-dev) gtest=$(source_of libgtest-dev)
hash=$(cat "$here/prefix.sh" "$here/qt-configure.sh" "$here/toolchain-mingw64.cmake" \
  "$here/hidapi-optional-interface-property.patch" | sha256sum | cut -c1-12)
key=$(echo "${qt// /_}.${hidapi// /_}.${gtest// /_}.mingw-$(x86_64-w64-mingw32-g++-posix \
  -dumpfullversion).$hash" | tr ':~' '__')
[ -d "$cache/$key" ] || echo "windows: building the cross prefix $cache/$key (Qt takes the longest)"
$sudo mkdir -p "$cache"
$sudo chown "$(id -u):$(id -g)" "$cache"

started=$(date +%s)
prefix=$(vt_cached_dir "$cache" "$key" build_prefix)
echo "windows: cross prefix $prefix ($(($(date +%s) - started)) s)"

# Qt's own texts in Chinese (a message box's buttons, a text field's menu): Debian's
# translation of the same Qt version, which is the same file on every system, where the
# cross-built Qt looks for it. Debian's qttranslations source is not built here.
qt_translations=/usr/share/qt6/translations
mkdir -p "$prefix/translations"
[ -f "$prefix/translations/qtbase_zh_CN.qm" ] ||
  cp "$qt_translations/qtbase_zh_CN.qm" "$prefix/translations/"

# The test cases are listed while building, by running each test program under Wine: on
# the offscreen platform, as a widget test's application would wait for a display otherwise.
trap vt_wine_stop EXIT
vt_wine_start "$build/wine" "$prefix/bin" "$(vt_mingw_runtime_dir)" \
  /usr/x86_64-w64-mingw32/lib
vt_wine_set QT_QPA_PLATFORM offscreen
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" \
  -DVT_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
echo "windows: built in $build ($(($(date +%s) - started)) s)"
