#!/usr/bin/env bash
# Redraws the main window's pictures (app/resources/pictures/*.png) with tools/MakePictures.cpp.
# Only needed when the drawing changes; the PNG files are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O1 -fPIC tools/MakePictures.cpp -o "$out/make-pictures" \
  $(pkg-config --cflags --libs Qt6Gui)
"$out/make-pictures" app/resources/pictures
