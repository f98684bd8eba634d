#!/usr/bin/env bash
# bundle.sh BUILD_DIR PREFIX OUTDIR: what a Windows user downloads, in OUTDIR: the zip
# vt441x-tester-<version>-win64.zip, with one folder inside, and the installer of the same
# files, vt441x-tester-<version>-win64-setup.exe (installer.nsi). The folder: the program as built in
# BUILD_DIR (the one its tests ran), every DLL it loads that is not part of Windows (Qt's and
# hidapi's from PREFIX, MinGW's C++ runtime), Qt's windows platform plugin and the native
# style, and README.txt. Debian has no deployment tool for a cross build of Qt: the DLLs are
# found by reading each binary's import table. The program's translations are built into it;
# Qt's own Chinese texts are in translations/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=packaging/windows/wine-env.sh
source "$here/wine-env.sh"
build=$(realpath "$1") prefix=$(realpath "$2") out=$(realpath -m "$3")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=vt441x-tester-$version-win64
exe=$build/app/vt441x-tester.exe
[ -f "$exe" ] || { echo "bundle: no program at $exe" >&2; exit 1; }

dll_dirs=("$prefix/bin" "$(vt_mingw_runtime_dir)" /usr/x86_64-w64-mingw32/lib)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir/platforms" "$dir/styles"

# imports FILE: the names of the DLLs FILE links.
imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}

# find_dll NAME: the DLL in the cross prefix or MinGW's runtime; nothing for Windows' own.
find_dll() {
  local d
  for d in "${dll_dirs[@]}"; do
    [ -f "$d/$1" ] && { echo "$d/$1"; return 0; }
  done
  return 0
}

# add_with_imports FILE TARGET_DIR: copies FILE, then every DLL it needs that is not there yet
# into the program's folder.
add_with_imports() {
  local file=$1 target=$2 dll found
  cp "$file" "$target/"
  # The libraries without their symbol tables (Debian's C++ runtime DLL is 23 MB with
  # them); the program stays exactly as its tests ran it.
  case "$file" in
    *.dll) x86_64-w64-mingw32-strip --strip-unneeded "$target/$(basename "$file")" ;;
  esac
  for dll in $(imports "$file"); do
    [ -f "$dir/$dll" ] && continue
    found=$(find_dll "$dll")
    if [ -n "$found" ]; then add_with_imports "$found" "$dir"; fi
  done
}

add_with_imports "$exe" "$dir"
add_with_imports "$prefix/plugins/platforms/qwindows.dll" "$dir/platforms"
add_with_imports "$prefix/plugins/styles/qwindowsvistastyle.dll" "$dir/styles"
# Qt's own texts in Chinese, where Qt looks for them beside the program.
mkdir -p "$dir/translations"
cp "$prefix/translations/qtbase_zh_CN.qm" "$dir/translations/"
sed "s/@VERSION@/$version/g" "$here/README.txt.in" | sed 's/$/\r/' >"$dir/README.txt"

mkdir -p "$out"
rm -f "$out/$name.zip"
(cd "$stage" && zip -q -r -9 "$out/$name.zip" "$name")
echo "bundle: $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) KB; $(find "$dir" -type f | wc -l) files)"

# nsis_lines: the installer's macros, a line per file and folder of the program's folder
# (Windows paths: backslashes).
# shellcheck disable=SC2016  # $INSTDIR is the installer's own variable
nsis_lines() {
  local path
  echo '!macro InstallFiles'
  echo '  SetOutPath "$INSTDIR"'
  while IFS= read -r path; do
    if [ -d "$dir/$path" ]; then
      echo "  CreateDirectory \"\$INSTDIR\\${path//\//\\}\""
    else
      echo "  File \"/oname=\$INSTDIR\\${path//\//\\}\" \"$dir/$path\""
    fi
  done < <(cd "$dir" && find . -mindepth 1 -printf '%P\n' | sort)
  echo '!macroend'
  echo '!macro RemoveFiles'
  (cd "$dir" && find . -type f -printf '%P\n' | sort) |
    while IFS= read -r path; do echo "  Delete \"\$INSTDIR\\${path//\//\\}\""; done
  (cd "$dir" && find . -mindepth 1 -type d -printf '%P\n' | sort -r) |
    while IFS= read -r path; do echo "  RMDir \"\$INSTDIR\\${path//\//\\}\""; done
  echo '!macroend'
}
nsis_lines >"$stage/files.nsh"
makensis -V2 -DVERSION="$version" -DFILES="$stage/files.nsh" -DOUTFILE="$out/$name-setup.exe" \
  "$here/installer.nsi" >/dev/null
echo "bundle: $out/$name-setup.exe ($(du -k "$out/$name-setup.exe" | cut -f1) KB)"
