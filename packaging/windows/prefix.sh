#!/usr/bin/env bash
# prefix.sh SOURCES PREFIX JOBS: builds the cross prefix for 64-bit Windows from Debian's
# source packages unpacked in SOURCES (qtbase/, hidapi/, googletest/) and installs it into
# PREFIX: Qt (qt-configure.sh), hidapi's Windows back-end and GoogleTest with GoogleMock.
# build.sh hashes this file into the cache key, so a change here builds a new prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(realpath "$1") prefix=$2 jobs=$3
toolchain=$here/toolchain-mingw64.cmake

timed() {
  local what=$1 started
  shift
  started=$(date +%s)
  "$@"
  echo "prefix: $what took $(($(date +%s) - started)) s"
}

qt() {
  "$here/qt-configure.sh" "$src/qtbase" "$src/build-qt" "$prefix" "$toolchain" >"$src/qt-configure.log"
  cmake --build "$src/build-qt" --parallel "$jobs" >"$src/qt-build.log"
  cmake --install "$src/build-qt" >/dev/null
}

# Wine's cfgmgr32 lacks CM_Get_Device_Interface_PropertyW; the patch looks it up at run time
# and does without it, so the same DLL enumerates on Windows and under Wine.
hidapi() {
  patch -d "$src/hidapi" -p1 --forward --quiet <"$here/hidapi-optional-interface-property.patch"
  cmake -G Ninja -S "$src/hidapi" -B "$src/build-hidapi" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DHIDAPI_BUILD_HIDTEST=OFF >/dev/null
  cmake --build "$src/build-hidapi" --parallel "$jobs" >/dev/null
  cmake --install "$src/build-hidapi" >/dev/null
}

googletest() {
  cmake -G Ninja -S "$src/googletest" -B "$src/build-googletest" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON >/dev/null
  cmake --build "$src/build-googletest" --parallel "$jobs" >/dev/null
  cmake --install "$src/build-googletest" >/dev/null
}

timed "hidapi" hidapi
timed "GoogleTest" googletest
timed "Qt" qt
