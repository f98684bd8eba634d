# shellcheck shell=bash
# A Wine environment of its own for the Windows build's programs, shared by build.sh (the
# test cases are listed by running the test programs) and check-windows.sh. Source it.
#   vt_wine_start WINEPREFIX [DLL_DIR...]  makes or reuses the prefix, starts a persistent
#       wineserver and puts the DLL directories on the programs' search path (WINEPATH)
#   vt_wine_set NAME VALUE                 an environment variable the programs see
#   vt_wine_stop                           ends every process of the prefix
# Wine passes no QT_* variable of the Linux environment to its programs; they are set in
# the prefix's registry (HKCU\Environment) instead. A crashing program must not open Wine's
# crash dialog, which would wait for a click until the test's timeout.

# How long a wine command may take; the first start of a prefix creates it (tens of seconds
# on a busy machine).
VT_WINE_TIMEOUT=${VT_WINE_TIMEOUT:-300}

# vt_wine_path DIR: the directory as Wine's programs name it (drive Z: is the root).
vt_wine_path() {
  local dir
  dir=$(realpath "$1")
  echo "Z:${dir//\//\\}"
}

vt_wine_start() {
  WINEPREFIX=$(realpath -m "$1")
  shift
  export WINEPREFIX WINEDEBUG=-all WINEARCH=win64
  # No download offers for Wine's .NET and HTML engines: nothing here uses them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  local dirs=() dir
  for dir in "$@"; do dirs+=("$(vt_wine_path "$dir")"); done
  WINEPATH=$(IFS=';'; echo "${dirs[*]}")
  export WINEPATH
  mkdir -p "$WINEPREFIX"
  # A server left by an earlier run of this prefix would refuse a second one; this run's
  # stays up between programs (without it a test can be lost while one server ends and the
  # next starts).
  wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  wineserver -p || { echo "wine: no server for $WINEPREFIX" >&2; return 1; }
  timeout "$VT_WINE_TIMEOUT" wineboot --init >/dev/null 2>&1 || {
    echo "wine: the prefix $WINEPREFIX could not be made" >&2
    return 1
  }
  vt_wine_reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
}

vt_wine_reg() {
  timeout "$VT_WINE_TIMEOUT" wine reg add "$@" /f >/dev/null 2>&1 || {
    echo "wine: could not set $1 $3 in the registry" >&2
    return 1
  }
}

vt_wine_set() {
  vt_wine_reg 'HKCU\Environment' /v "$1" /t REG_SZ /d "$2"
}

vt_wine_unset() {
  timeout "$VT_WINE_TIMEOUT" wine reg delete 'HKCU\Environment' /v "$1" /f >/dev/null 2>&1 || true
}

vt_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
}

# The folder of MinGW's C++ runtime DLLs, which the programs need beside Qt's.
vt_mingw_runtime_dir() {
  dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
}
