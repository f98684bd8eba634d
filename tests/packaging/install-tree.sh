#!/usr/bin/env bash
# What `cmake --install` lays out, into a scratch prefix: the program, its desktop entry and
# icon in every hicolor size, the bridge's udev rule, the README and the licence.
#   tests/packaging/install-tree.sh BUILD_DIR
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0

check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what" >&2
    failures=$((failures + 1))
  fi
}

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log" >&2; echo "FAIL cmake --install" >&2; exit 1; }

bin=$prefix/bin/vt441x-tester
desktop=$prefix/share/applications/vt441x-tester.desktop
rule=$prefix/lib/udev/rules.d/60-vt441x-bridge.rules
doc=$prefix/share/doc/vt441x-tester

check "the program is installed and runs" "$bin" --version
check "the desktop entry is installed" test -f "$desktop"
check "the desktop entry starts the program" grep -qx "Exec=vt441x-tester" "$desktop"
check "the desktop entry names the icon" grep -qx "Icon=vt441x-tester" "$desktop"
if command -v desktop-file-validate >/dev/null; then
  check "the desktop entry is valid" desktop-file-validate "$desktop"
fi
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vt441x-tester.png
  check "the ${size}x${size} icon is installed" test -f "$icon"
  if command -v file >/dev/null; then
    check "the ${size}x${size} icon is a PNG of that size" \
      grep -q "PNG image data, $size x $size" <(file "$icon")
  fi
done
check "the udev rule is installed where udev reads packaged rules" test -f "$rule"
check "the udev rule gives the seat's user access" grep -q 'TAG+="uaccess"' "$rule"
check "the udev rule makes nothing world-writable" bash -c "! grep -q 'MODE=' '$rule'"
check "the udev rule matches the bridge's USB ids" \
  grep -q 'ATTRS{idVendor}=="04d8", ATTRS{idProduct}=="00de"' "$rule"
check "the README is installed" test -f "$doc/README.md"
check "the licence is installed" grep -q "MIT License" "$doc/LICENSE"

[ "$failures" -eq 0 ]
