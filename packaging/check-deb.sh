#!/usr/bin/env bash
# Builds the Debian package in a Release build and judges it as a distribution would: lintian
# (no error, no warning), the AppStream metainfo (appstreamcli), the desktop entry and the
# manual page. Then installs it as a user would (apt-get install ./file.deb, which brings its
# dependencies) into a clean minimal Debian tree of its own, made by debootstrap, so that a
# dependency the package forgets cannot be found on this machine instead; starts the
# installed program there and removes (purges) the package again. Run as root (CI) or with
# sudo; needs the network to the Debian mirror.
#   packaging/check-deb.sh [XTOOL]
# XTOOL (tests/e2e/XWindowTool.cpp, built with the tests): with it and Xvfb, the installed
# program also starts in a real window, in Chinese and in English, connects to the virtual
# board and is closed.
# VT_DEB_MIRROR overrides the mirror (default: this machine's Debian mirror);
# VT_DEB_TIMEOUT bounds each download-and-install step in seconds (default 600).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
source tests/e2e/xsession.sh
xtool=${1:+$(realpath "$1")}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
version=$(sed -n 's/^project(vt441x-tester VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
step_timeout=${VT_DEB_TIMEOUT:-600}
started=$(date +%s)

fail() {
  echo "package check: $*" >&2
  exit 1
}

vt_build build/package -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=OFF -DVT_SANITIZE=
rm -f build/package/vt441x-tester_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(realpath build/package/vt441x-tester_"$version"_*.deb)
echo "package: $deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libhidapi-hidraw0 fonts-noto-cjk; do
  grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -q "qt6-translations-l10n" <<<"$recommends" ||
  fail "the package does not recommend Qt's translations (Qt's own texts in Chinese)"

# --- Debian's tools on the package as built ---------------------------------------------
# Every tag is shown (informational ones too); an error or a warning fails the check.
echo "lintian:"
lintian --display-level ">=pedantic" --fail-on error,warning "$deb" ||
  fail "lintian reports errors or warnings"

unpacked=$(mktemp -d)
tree=""
main_pid=""
cleanup() {
  [ -n "$main_pid" ] && kill "$main_pid" 2>/dev/null
  vt_x_stop
  rm -rf "$unpacked"
  if [ -n "$tree" ]; then
    $sudo umount "$tree/proc" 2>/dev/null || true
    # Nothing of this machine is mounted inside any more: only then is the tree removed.
    if ! grep -q " $tree/" /proc/mounts; then
      $sudo rm -rf "$tree"
    else
      echo "left $tree in place: something is still mounted in it" >&2
    fi
  fi
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$unpacked"

metainfo=$(find "$unpacked/usr/share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] || fail "no AppStream metainfo in the package"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -q '<modalias>usb:v04D8p00DE\*</modalias>' "$metainfo" ||
  fail "the metainfo does not offer the program for the bridge's USB id"
desktop-file-validate "$unpacked/usr/share/applications/vt441x-tester.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \
  "$unpacked/usr/share/man/man1/vt441x-tester.1.gz" 2>&1 >/dev/null) ||
  fail "man cannot show the manual page"
[ -z "$man_warnings" ] || fail "the manual page draws warnings: $man_warnings"
# Every picture the installed README shows is installed beside it.
doc=$unpacked/usr/share/doc/vt441x-tester
for picture in $(grep -o '](docs/[^)]*\.png)' "$doc/README.md" | tr -d '()]'); do
  [ -f "$doc/$picture" ] || fail "the README shows $picture, which is not installed"
done
echo "lintian, appstreamcli, desktop-file-validate and man accept the package"

# --- a clean Debian tree -----------------------------------------------------------------
# The suite and mirror of this machine (Debian 12: bookworm, deb.debian.org).
suite=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
suite=${suite:-bookworm}
mirror=${VT_DEB_MIRROR:-$(sed -n 's/^URIs: *\([^ ]*\/debian\)$/\1/p' \
  /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)}
mirror=${mirror:-http://deb.debian.org/debian}
security=${mirror%/debian}/debian-security

tree=$($sudo mktemp -d /var/tmp/vt441x-deb-check.XXXXXX)
$sudo chmod 755 "$tree"  # apt's own user reads its lists there
echo "a minimal $suite tree from $mirror in $tree ..."
$sudo timeout "$step_timeout" debootstrap --variant=minbase "$suite" "$tree" "$mirror" \
  >"$unpacked/debootstrap.log" 2>&1 ||
  { tail -n 20 "$unpacked/debootstrap.log" >&2; fail "debootstrap failed or took over ${step_timeout} s"; }
$sudo tee "$tree/etc/apt/sources.list" >/dev/null <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
SOURCES
$sudo mount -t proc proc "$tree/proc" || echo "no /proc in the tree (this machine refuses the mount)"
in_tree() {
  $sudo chroot "$tree" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"
}
$sudo cp "$deb" "$tree/tmp/"
in_tree timeout "$step_timeout" apt-get update -qq || fail "apt-get update failed in the tree"
in_tree DEBIAN_FRONTEND=noninteractive timeout "$step_timeout" \
  apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
  >"$unpacked/install.log" 2>&1 ||
  { tail -n 20 "$unpacked/install.log" >&2; fail "apt-get cannot install the package in a clean tree"; }
echo "installed into the clean tree ($(($(date +%s) - started)) s so far)"

installed=/usr/bin/vt441x-tester
[ "$(in_tree "$installed" --version)" = "vt441x-tester $version" ] || fail "wrong --version"
if in_tree ldd "$installed" | grep -q "not found"; then
  in_tree ldd "$installed" >&2
  fail "the installed program misses a library"
fi
for file in /usr/lib/udev/rules.d/60-vt441x-bridge.rules \
  /usr/share/applications/vt441x-tester.desktop /usr/share/man/man1/vt441x-tester.1.gz \
  /usr/share/doc/vt441x-tester/copyright /usr/share/doc/vt441x-tester/changelog.gz; do
  $sudo test -f "$tree$file" || fail "$file is not installed"
done

# Without a display: it must stay up (timeout ends it) rather than fail at start.
status=0
in_tree QT_QPA_PLATFORM=offscreen timeout 3 "$installed" --virtual-board >/dev/null 2>&1 ||
  status=$?
[ "$status" -eq 124 ] || fail "the installed program ended with $status on offscreen"
echo "installed program stays up on the offscreen platform"

# In a real window on an X server of this machine (the tree shares its abstract sockets):
# connected to the virtual board, the board's window titled in the language of the locale,
# then closed by its window, exit 0.
if [ -n "$xtool" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  vt_x_start
  # C.UTF-8: the C locale, with window titles that xdotool can read.
  for locale in C.UTF-8 en_US.UTF-8; do
    board_title=$VT_BOARD_TITLE
    [ "$locale" = C.UTF-8 ] || board_title=$VT_BOARD_TITLE_EN
    in_tree DISPLAY="$DISPLAY" LANG="$locale" QT_QPA_PLATFORM=xcb "$installed" --virtual-board \
      >/dev/null 2>&1 &
    main_pid=$!
    main=$(vt_wait_window "$VT_MAIN_TITLE" 20)
    vt_wait_window "$board_title" 10 >/dev/null ||
      fail "no board window titled '$board_title' in the locale $locale"
    vt_poll 10 "the installed program to connect" vt_connected "$xtool"
    "$xtool" close "$main"
    status=0
    wait "$main_pid" || status=$?
    main_pid=""
    [ "$status" -eq 0 ] || fail "the installed program exited with $status"
    echo "installed program connects in a real window in the locale $locale and closes with 0"
  done
  vt_x_stop
fi

in_tree DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vt441x-tester \
  >"$unpacked/purge.log" 2>&1 || { cat "$unpacked/purge.log" >&2; fail "apt-get purge failed"; }
$sudo test ! -e "$tree$installed" || fail "the program is still there after the purge"
echo "package check passed in $(($(date +%s) - started)) s"
