#!/usr/bin/env bash
# installer-check.sh SETUP.EXE: the installer under Wine, in a Wine prefix of its own: a quiet
# install puts the program and its DLLs under Program Files and lists it among the installed
# programs, the installed program prints its version, and the quiet uninstall removes all of
# it again. Exits 0 only when every step did.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=packaging/windows/wine-env.sh
source "$here/wine-env.sh"
setup=$(realpath "$1")
scratch=$(mktemp -d)
finish() {
  vt_wine_stop
  rm -rf "$scratch"
}
trap finish EXIT

fail() {
  echo "installer: $*" >&2
  exit 1
}

vt_wine_start "$scratch/wine"
folder="$WINEPREFIX/drive_c/Program Files/VT441x Tester"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vt441x-tester'

timeout "$VT_WINE_TIMEOUT" wine "$setup" /S || fail "the quiet install failed"
[ -f "$folder/vt441x-tester.exe" ] || fail "no program in $folder"
[ -f "$folder/platforms/qwindows.dll" ] || fail "no platform plugin in $folder"
timeout "$VT_WINE_TIMEOUT" wine reg query "$key" /v DisplayVersion >/dev/null 2>&1 ||
  fail "not listed among the installed programs"
version=$(timeout "$VT_WINE_TIMEOUT" wine "$folder/vt441x-tester.exe" --version 2>/dev/null | tr -d '\r') ||
  fail "the installed program did not run"
echo "installer: installed, and the program says: $version"

timeout "$VT_WINE_TIMEOUT" wine "$folder/uninstall.exe" /S || fail "the quiet uninstall failed"
# The uninstaller copies itself elsewhere and returns at once; the copy removes the files.
gone() { [ ! -e "$folder" ]; }
for _ in $(seq 600); do gone && break; sleep 0.1; done
gone || fail "the uninstall left $(find "$folder" | head -3 | tr '\n' ' ')"
! timeout "$VT_WINE_TIMEOUT" wine reg query "$key" >/dev/null 2>&1 ||
  fail "still listed among the installed programs"
echo "installer: installed and removed again"
