#!/usr/bin/env bash
# tools/setup.sh's vt_install on a system without apt-get (PATH holds only what the script
# itself runs): it installs nothing, says what to install with dnf and by Debian's names, and
# lets the build go on.
#   tests/packaging/no-apt.sh SOURCE_DIR
set -uo pipefail
source "$1/tools/setup.sh"
set +e  # setup.sh sets -e; the checks below count failures instead
# shellcheck source=tests/packaging/check.sh
source "$(dirname "$0")/check.sh"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for tool in bash dpkg-query; do
  command -v "$tool" >/dev/null && ln -s "$(command -v "$tool")" "$bin/$tool"
done

status=0
PATH=$bin vt_install "${VT_PACKAGES[@]}" 2>"$bin/err" || status=$?
check "without apt-get the build goes on" test "$status" -eq 0
check "it says that apt-get is missing" grep -q "^apt-get is not on this system" "$bin/err"
check "it gives the dnf command" grep -q "^  Fedora, RHEL (dnf): sudo dnf install .*qt6-qtbase-devel" \
  "$bin/err"
check "every package has a dnf name" bash -c "! grep -q 'without a dnf name' '$bin/err'"
check "it names the Debian packages" grep -q "^  elsewhere, the same by their Debian names: .*libhidapi-dev" \
  "$bin/err"
for p in "${VT_PACKAGES[@]}" "${VT_DESKTOP_TEST_PACKAGES[@]}" "${VT_CHECK_PACKAGES[@]}"; do
  case $p in
    dpkg-dev | lintian | debootstrap) ;;  # Debian's own tools: the package check needs Debian
    *) check "$p has a dnf name" test -n "${VT_DNF_NAMES[$p]:-}" ;;
  esac
done

[ "$failures" -eq 0 ]
