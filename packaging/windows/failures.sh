# shellcheck shell=bash
# Which failed tests check-windows.sh runs once more on its own. Source it.

# vt_wine_rerunnable CTEST_OUTPUT LAST_TEST_LOG: the names of the failed tests, a line each,
# when every failure is one Wine made before or after the test itself: a test process ended
# from outside at its exit ("Subprocess killed", no exception reported; seen a few times in
# hundreds of runs, never when the test runs alone), or one that printed nothing at all, not
# even GoogleTest's first line (its process never got as far as the test program; seen once,
# as a failure in 0.00 s, with fifteen tests at a time). Fails, naming nothing, when there is
# any other failure: that one is the test's own.
vt_wine_rerunnable() {
  local failed
  failed=$(awk '/^The following tests FAILED:/ { list = 1; next }
    list && match($0, /^[[:space:]]*[0-9]+ - /) {
      line = substr($0, RLENGTH + 1); status = line; sub(/^.* \(/, "", status); sub(/\)$/, "", status)
      name = line; sub(/ \([^(]*\)$/, "", name); print status "|" name }' "$1")
  [ -n "$failed" ] || return 1
  FAILED=$failed awk '
    BEGIN {
      n = split(ENVIRON["FAILED"], list, "\n")
      for (i = 1; i <= n; i++) {
        bar = index(list[i], "|"); name = substr(list[i], bar + 1)
        order[i] = name; status[name] = substr(list[i], 1, bar - 1)
      }
    }
    /^[0-9]+\/[0-9]+ Testing: / { name = substr($0, index($0, " Testing: ") + 10); out = 0; next }
    /^Output:$/ { out = 1; getline; next }
    /^<end of output>$/ { out = 0; next }
    out && $0 != "" { printed[name] = 1 }
    END {
      for (i = 1; i <= n; i++) {
        name = order[i]
        if (status[name] != "Subprocess killed" && (name in printed)) exit 1
      }
      for (i = 1; i <= n; i++) print order[i]
    }' "$2"
}
