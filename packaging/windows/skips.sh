# shellcheck shell=bash
# What check-windows.sh tells of the tests that skipped themselves. Source it.

# vt_tell_skips CTEST_OUTPUT LAST_TEST_LOG: each test ctest did not run because it skipped
# itself, with the reason it printed (GoogleTest's line after "Skipped", or else its first
# line of output). Fails when one gave none.
vt_tell_skips() {
  local names
  names=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$1")
  [ -n "$names" ] || return 0
  echo "skipped, each with its reason:"
  NAMES=$names awk '
    BEGIN { n = split(ENVIRON["NAMES"], list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
    /^[0-9]+\/[0-9]+ Testing: / { name = substr($0, index($0, " Testing: ") + 10); out = 0; next }
    /^Output:$/ { out = 1; getline; next }
    /^<end of output>$/ { out = 0; next }
    out && (name in wanted) && !(name in reason) {
      if (after) { reason[name] = $0; after = 0 }
      else if ($0 ~ /: Skipped$/) after = 1
      else if ($0 !~ /^(\[|Note: |$)/) first[name] = first[name] == "" ? $0 : first[name]
    }
    END {
      missing = 0
      for (name in wanted) {
        why = (name in reason) ? reason[name] : first[name]
        if (why == "") { why = "(no reason given)"; missing = 1 }
        printf "  %s: %s\n", name, why
      }
      exit missing
    }' "$2"
}
