#!/usr/bin/env bash
# Redraws the program's icon in every hicolor size (packaging/icons/hicolor/*/apps/*.png) with
# tools/MakeIcons.cpp. Only needed when the USB symbol changes; the PNG files are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck disable=SC2046  # the compiler flags are meant to split into words
g++ -std=c++20 -O1 -fPIC tools/MakeIcons.cpp -o "$out/make-icons" \
  $(pkg-config --cflags --libs Qt6Gui)
"$out/make-icons" packaging/icons/hicolor
