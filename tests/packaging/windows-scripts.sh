#!/usr/bin/env bash
# The pieces of the Windows build's scripts that decide what counts as done:
# packaging/windows/cache.sh (a prefix is only ever taken when its build finished) and
# packaging/windows/skips.sh (every skipped test is told with its reason, and one without a
# reason fails the check) and packaging/windows/failures.sh (only a failure of Wine's is run
# again, never a test's own).
#   tests/packaging/windows-scripts.sh SOURCE_DIR
set -uo pipefail
source "$1/packaging/windows/cache.sh"
source "$1/packaging/windows/skips.sh"
source "$1/packaging/windows/failures.sh"
# shellcheck source=tests/packaging/check.sh
source "$1/tests/packaging/check.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

no_work_left() { ! compgen -G "$scratch/cache/.work.*" >/dev/null; }

# The builders: each records that it ran.
succeeds() { echo run >>"$scratch/runs"; echo made >"$1/stage/file"; }
fails() { echo run >>"$scratch/runs"; echo half >"$1/stage/file"; return 3; }
# Another run finishes the same key while this one builds.
overtaken() { succeeds "$1"; mkdir -p "$scratch/cache/key"; echo theirs >"$scratch/cache/key/file"; }

# cached KEY_PRESENT BUILDER: vt_cached_dir on a fresh cache; sets status, printed, runs.
cached() {
  rm -rf "$scratch/cache" "$scratch/runs"
  mkdir -p "$scratch/cache"
  [ "$1" = present ] && mkdir "$scratch/cache/key" && echo old >"$scratch/cache/key/file"
  status=0
  printed=$(vt_cached_dir "$scratch/cache" key "$2" 2>/dev/null) || status=$?
  runs=0
  [ -f "$scratch/runs" ] && runs=$(wc -l <"$scratch/runs")
}

contents() { cat "$scratch/cache/key/file" 2>/dev/null || echo none; }

# present builder | status printed runs contents
while read -r present builder want_status want_printed want_runs want_contents; do
  cached "$present" "$builder"
  [ "$want_printed" = "-" ] && want_printed=""
  [ "$want_printed" = "dir" ] && want_printed=$scratch/cache/key
  check "$present key, $builder build: status $want_status, $want_runs build(s), holds $want_contents" \
    test "$status|$printed|$runs|$(contents)" = \
    "$want_status|$want_printed|$want_runs|$want_contents"
  check "$present key, $builder build: no work folder left" no_work_left
done <<'CASES'
missing succeeds  0 dir 1 made
present succeeds  0 dir 0 old
missing fails     3 -   1 none
missing overtaken 0 dir 1 theirs
CASES

# Interrupted while it builds: nothing under the key, no work folder left.
rm -rf "$scratch/cache" "$scratch/runs"
(
  # shellcheck disable=SC2317  # called by vt_cached_dir
  waits() { touch "$scratch/started"; until [ -e "$scratch/never" ]; do sleep 0.05; done; }
  vt_cached_dir "$scratch/cache" key waits
) >/dev/null 2>&1 &
pid=$!
for _ in $(seq 200); do [ -e "$scratch/started" ] && break; sleep 0.05; done
kill -TERM "$pid"
wait "$pid"
check "interrupted: ended by the signal" test "$?" -ne 0
check "interrupted: nothing under the key" test ! -e "$scratch/cache/key"
check "interrupted: no work folder left" no_work_left

# A run's record as ctest leaves it: TEST|OUTPUT lines (\n between lines).
ctest_record() {
  local number=0 name text
  while IFS='|' read -r name text; do
    number=$((number + 1))
    printf '%d/9 Testing: %s\n%d/9 Test: %s\nCommand: x\nOutput:\n' "$number" "$name" "$number" "$name"
    printf -- '----------\n%b\n<end of output>\nTest time =   0.01 sec\n' "$text"
  done
}

skips() {
  printf 'The following tests did not run:\n' >"$scratch/ctest.txt"
  local name
  for name in "$@"; do printf '\t  1 - %s (Skipped)\n' "$name" >>"$scratch/ctest.txt"; done
  status=0
  told=$(vt_tell_skips "$scratch/ctest.txt" "$scratch/LastTest.log") || status=$?
}

ctest_record >"$scratch/LastTest.log" <<'RECORD'
Gtest.Skips|Note: Google Test filter = Gtest.Skips\n[ RUN      ] Gtest.Skips\nx.cpp:3: Skipped\nno hidraw on Windows\n[  SKIPPED ] Gtest.Skips (0 ms)
Script.Skips|the virtual machine needs Linux's USB gadget stack
Silent.Skip|
Passes|[ RUN      ] Passes
RECORD

skips
check "no skip: nothing told, success" test "$status|$told" = "0|"
skips Gtest.Skips Script.Skips
check "skips with reasons: success" test "$status" = 0
check "a GoogleTest skip is told with the line after Skipped" \
  grep -qx "  Gtest.Skips: no hidraw on Windows" <<<"$told"
check "a script's skip is told with its first line" \
  grep -qx "  Script.Skips: the virtual machine needs Linux's USB gadget stack" <<<"$told"
skips Script.Skips Silent.Skip
check "a skip without a reason fails" test "$status" -ne 0
check "a skip without a reason is named" grep -qx "  Silent.Skip: (no reason given)" <<<"$told"

# Failed tests: run again only when each failure is Wine's (killed at the end, or nothing
# printed); a single failure of the test's own runs nothing again.
ctest_record >"$scratch/LastTest.log" <<'RECORD'
Killed.AtItsEnd|[ RUN      ] Killed.AtItsEnd\n[       OK ] Killed.AtItsEnd (3 ms)
Never.Started|
Own.Failure|[ RUN      ] Own.Failure\nx.cpp:9: Failure\n[  FAILED  ] Own.Failure (1 ms)
Own.Crash|Note: Google Test filter = Own.Crash
RECORD
rerunnable() {
  printf 'The following tests FAILED:\n' >"$scratch/ctest.txt"
  local entry
  for entry in "$@"; do printf '\t%3d - %s\n' 7 "$entry" >>"$scratch/ctest.txt"; done
  status=0
  named=$(vt_wine_rerunnable "$scratch/ctest.txt" "$scratch/LastTest.log" | tr '\n' ' ') || status=$?
}
while IFS=';' read -r want_status want_named entries; do
  IFS=',' read -r -a list <<<"$entries"
  rerunnable "${list[@]}"
  check "failed $entries: status $want_status, run again: ${want_named:-none}" \
    test "$status|$named" = "$want_status|$want_named"
done <<'CASES'
0;Killed.AtItsEnd ;Killed.AtItsEnd (Subprocess killed)
0;Never.Started ;Never.Started (Failed)
0;Killed.AtItsEnd Never.Started ;Killed.AtItsEnd (Subprocess killed),Never.Started (Failed)
1;;Own.Failure (Failed)
1;;Own.Crash (Exit code 0xc0000005)
1;;Never.Started (Failed),Own.Failure (Failed)
CASES
rerunnable
check "no failure listed: nothing run again, and it says so" test "$status|$named" = "1|"

[ "$failures" -eq 0 ]
