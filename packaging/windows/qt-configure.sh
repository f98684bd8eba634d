#!/usr/bin/env bash
# qt-configure.sh SOURCE BUILD PREFIX TOOLCHAIN: configures Debian's qtbase source for 64-bit
# Windows with only what the program and its tests use: Core, Gui, Widgets and Test, with the
# windows, offscreen and minimal platform plugins and the windowsvista style. Everything else
# is off to keep the build short (a fresh CI machine builds it within its time limit).
# build.sh hashes this file into the cache key, so a change here builds a new prefix.
set -euo pipefail
src=$1 build=$2 prefix=$3 toolchain=$4

features_off=(
  # Modules the program does not link.
  network sql xml dbus printsupport concurrent opengl
  # Graphics back-ends and devices it does not use. Direct2D needs DirectWrite off too or
  # the windows plugin does not link; Debian's source has no wintab, so no tablet events.
  direct2d directwrite directwrite3 tabletevent vulkan opengles2 dynamicgl
  # Image formats and compression beyond PNG; accessibility bridges stay on (Widgets).
  jpeg gif ico zstd
  sessionmanager
)
args=()
for f in "${features_off[@]}"; do args+=("-DFEATURE_$f=OFF"); done

cmake -G Ninja -S "$src" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
  -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON \
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
  -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_png=ON -DFEATURE_system_png=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_pkg_config=OFF \
  "${args[@]}"
