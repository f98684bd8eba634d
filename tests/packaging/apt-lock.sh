#!/usr/bin/env bash
# tools/setup.sh's vt_apt against a fake apt-get (and sudo) first in PATH: it waits while the
# package manager's lock is held, saying so once, gives up at its bound, and fails at once on
# any other error.
#   tests/packaging/apt-lock.sh SOURCE_DIR
set -uo pipefail
source "$1/tools/setup.sh"
set +e  # setup.sh sets -e; the checks below count failures instead
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
failures=0

# The fake apt-get fails with LOCKED_FOR lock errors, then does what OUTCOME says.
cat >"$fake/apt-get" <<'FAKE'
#!/usr/bin/env bash
calls=$(($(cat "$FAKE_DIR/calls" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$FAKE_DIR/calls"
echo "$*" >>"$FAKE_DIR/args"
if [ "$calls" -le "$LOCKED_FOR" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 42 (apt-get)" >&2
  exit 100
fi
[ "$OUTCOME" = ok ] && exit 0
echo "E: Unable to locate package nothing-like-it" >&2
exit 100
FAKE
printf '#!/bin/sh\nexec "$@"\n' >"$fake/sudo"
chmod +x "$fake/apt-get" "$fake/sudo"

# run LOCKED_FOR OUTCOME WAIT: vt_apt install x; sets status, calls, said (waiting lines).
run() {
  rm -f "$fake/calls" "$fake/args"
  status=0
  PATH="$fake:$PATH" FAKE_DIR=$fake LOCKED_FOR=$1 OUTCOME=$2 VT_APT_LOCK_WAIT=$3 \
    VT_APT_RETRY_SECONDS=0 vt_apt install -y x 2>"$fake/err" || status=$?
  calls=$(cat "$fake/calls")
  said=$(grep -c "^waiting for the package manager's lock" "$fake/err")
}

expect() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what (status $status, $calls calls, said $said times)" >&2
    sed 's/^/     /' "$fake/err" >&2
    failures=$((failures + 1))
  fi
}

run 0 ok 600
expect "a free lock: one call, no word of waiting" test "$status-$calls-$said" = "0-1-0"
expect "the arguments reach apt-get, quietly" grep -qx -- "-qq install -y x" "$fake/args"
run 3 ok 600
expect "a held lock: tries again until it is free, and says so once" \
  test "$status-$calls-$said" = "0-4-1"
run 1000000 ok 0
expect "a lock held past the bound: fails with apt-get's status and says it gave up" \
  test "$status-$calls" = "100-1"
expect "the lock's holder is named" grep -q "held by process 42" "$fake/err"
expect "giving up is told" grep -q "gave up waiting for the package manager's lock" "$fake/err"
run 0 fail 600
expect "any other error: fails at once with apt-get's message and no waiting" \
  test "$status-$calls-$said" = "100-1-0"
expect "apt-get's message is shown" grep -q "Unable to locate package" "$fake/err"

[ "$failures" -eq 0 ]
