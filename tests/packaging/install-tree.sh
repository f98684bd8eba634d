#!/usr/bin/env bash
# What `cmake --install` lays out, into a scratch prefix: the program, its desktop entry and
# icon in every hicolor size, the bridge's udev rule, the README with its pictures, the
# copyright file and changelog in Debian's form, the AppStream metainfo, the manual page where
# the build makes one (with-manual-page: help2man was found when it was configured).
#   tests/packaging/install-tree.sh BUILD_DIR with-manual-page|without-manual-page
set -uo pipefail
build=$1
manual_page=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# shellcheck source=tests/packaging/check.sh
source "$(dirname "$0")/check.sh"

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
check "the desktop entry opens the expected display" \
  grep -qx "Exec=vt441x-tester --expected-display" "$desktop"
for key in Name Comment; do
  check "the desktop entry has its $key in English and in Chinese" \
    bash -c "grep -q '^$key=[A-Za-z]' '$desktop' && grep -q '^$key\[zh_CN\]=' '$desktop'"
done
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
for picture in $(grep -o '](docs/[^)]*\.png)' "$doc/README.md" | tr -d '()]'); do
  check "the README's picture $picture is installed beside it" test -f "$doc/$picture"
done
check "the copyright file is machine-readable" \
  grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$doc/copyright"
check "the copyright file holds the licence" grep -q "^ Permission is hereby granted" \
  "$doc/copyright"
check "the changelog is compressed, its newest entry this version" \
  grep -q "^vt441x-tester ($("$bin" --version | cut -d' ' -f2))" <(gzip -dc "$doc/changelog.gz")
metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
check "the AppStream metainfo is installed" test -n "$metainfo"
check "the metainfo offers the program for the bridge's USB id" \
  grep -q '<modalias>usb:v04D8p00DE\*</modalias>' $metainfo
check "the metainfo names the desktop entry" \
  grep -q '<launchable type="desktop-id">vt441x-tester.desktop</launchable>' $metainfo
# The release's date is the newest changelog entry's (Debian's "Fri, 18 Dec 2026" as ISO).
changelog_date=$(gzip -dc "$doc/changelog.gz" | sed -n 's/^ -- .*>  \(.*\)$/\1/p' | head -1)
release_date=$(date -u -d "$changelog_date" +%Y-%m-%d 2>/dev/null)
check "the metainfo's release date is the changelog's ($release_date)" \
  grep -q "<release version=\"[0-9.]*\" date=\"$release_date\">" $metainfo
check "the metainfo's release is this version" \
  grep -q "<release version=\"$("$bin" --version | cut -d' ' -f2)\"" $metainfo
if command -v appstreamcli >/dev/null; then
  check "appstreamcli accepts the metainfo" appstreamcli validate --no-net $metainfo
fi
if [ "$manual_page" = without-manual-page ]; then
  echo "skipped: the manual page; this build makes none, as help2man was not found when it was" \
    "configured (Debian: apt-get install help2man, then build again)"
else
  man_page=$prefix/share/man/man1/vt441x-tester.1.gz
  check "the manual page is installed" test -f "$man_page"
  check "the manual page says the rule applies at once" \
    bash -c "! gzip -dc '$man_page' | grep -q 'may need to be'"
  check "the manual page tells of both desktop actions" \
    bash -c "! gzip -dc '$man_page' | grep -q 'a second action' &&
      gzip -dc '$man_page' | grep -q 'two further actions'"
  # Made from --help: every option the program names is in it.
  for option in $("$bin" --help | grep -oE '^  --[a-z-]+'); do
    check "the manual page tells of $option" grep -qF -- "${option//-/\\-}" \
      <(gzip -dc "$man_page")
  done
fi

[ "$failures" -eq 0 ]
