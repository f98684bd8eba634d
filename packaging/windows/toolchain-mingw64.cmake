# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, posix threads model (std::thread
# and std::mutex need it). VT_WINDOWS_PREFIX names the cross prefix with Qt, hidapi and
# GoogleTest built by build.sh; test programs run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VT_MINGW_TRIPLET})
if(DEFINED ENV{VT_WINDOWS_PREFIX} AND NOT VT_WINDOWS_PREFIX)
  set(VT_WINDOWS_PREFIX $ENV{VT_WINDOWS_PREFIX})
endif()
if(VT_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VT_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${VT_WINDOWS_PREFIX})
endif()
# Programs (moc, rcc, lrelease) come from the host; libraries and headers only from the
# cross prefixes, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools are Debian's own Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

find_program(VT_WINE NAMES wine64 wine)
if(VT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VT_WINE})
endif()
