#!/usr/bin/env bash
# The build's CMake floor holds: cmake_minimum_required names 3.22, the presets' file is of a
# version that CMake reads (3: CMake 3.21), and no CMake list uses a command, keyword or
# generator expression that came after 3.22.
#   tests/packaging/cmake-floor.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
# shellcheck source=tests/packaging/check.sh
source "$(dirname "$0")/check.sh"

mapfile -t lists < <(find "$source_dir" -path "$source_dir/build" -prune -o \
  \( -name CMakeLists.txt -o -name '*.cmake' \) -print)
# uses_none PATTERN: no CMake list has a line matching PATTERN (those that do are shown).
uses_none() {
  ! grep -nE -e "$1" "${lists[@]}" >&2
}
check "the CMake lists are found" test "${#lists[@]}" -gt 10
check "cmake_minimum_required names 3.22" \
  grep -qE '^cmake_minimum_required\(VERSION 3\.22(\.\.\.[0-9.]+)?\)$' "$source_dir/CMakeLists.txt"
check "the presets are of version 3 at most" \
  grep -qE '^  "version": [1-3],$' "$source_dir/CMakePresets.json"
# What each CMake after 3.22 added that a list here could reach for, with its version.
newer=(
  'block\(:3.25' 'endblock\(:3.25' 'return\([^)]*PROPAGATE:3.25' 'cmake_language\(GET_MESSAGE_LOG_LEVEL:3.25'
  '\$<LINK_LIBRARY:3.24' '\$<LINK_GROUP:3.24' '\$<PATH:3.24' '\$<PATH_EQUAL:3.24'
  'DOWNLOAD_EXTRACT_TIMESTAMP:3.24' 'COMPILE_WARNING_AS_ERROR:3.24' 'CMAKE_COMPILE_WARNING_AS_ERROR:3.24'
  'FILE_SET:3.23' 'target_sources\([^)]*FILE_SET:3.23' '\$<LIST:3.27' '\$<COMPILE_ONLY:3.27'
  'cmake_file_api:3.27' '\$<TARGET_RUNTIME_DLL_PATHS:3.27' 'TEST_LAUNCHER:3.29'
)
for entry in "${newer[@]}"; do
  pattern=${entry%:*}
  version=${entry##*:}
  check "no CMake list uses ${pattern//\\/} (CMake $version)" uses_none "$pattern"
done

[ "$failures" -eq 0 ]
