# shellcheck shell=bash disable=SC2154  # $guest and $VT_SOURCE come from guest.sh
# Scenario 3 of guest.sh (sourced there): as an unprivileged user the open fails with the
# program's permission message; with systemd-udevd running and the project's rule installed
# the node carries the uaccess tag (and not without the rule).

# uaccess_tagged NODE: true when udev gave NODE the uaccess tag.
uaccess_tagged() {
  udevadm info --query=property --name="$1" 2>/dev/null | grep -qE '^(CURRENT_)?TAGS=.*:uaccess:'
}

udev_apply() {
  udevadm control --reload &&
    udevadm trigger --action=add --subsystem-match=hidraw &&
    udevadm settle --timeout=20
}

permissions_scenario() {
  local node
  node=$(compgen -G "/dev/hidraw*" | head -n1)
  setpriv --reuid=65534 --regid=65534 --clear-groups "$guest" permission | tee /tmp/permission.log
  grep -q '^PASS' /tmp/permission.log || return 1

  mkdir -p /run/udev/rules.d
  /lib/systemd/systemd-udevd --daemon || { echo "FAIL systemd-udevd did not start"; return 1; }
  udev_apply
  if uaccess_tagged "$node"; then
    echo "FAIL $node carries the uaccess tag without the project's rule"
    udevadm control --exit
    return 1
  fi
  cp "$VT_SOURCE/udev/60-vt441x-bridge.rules" /run/udev/rules.d/
  udev_apply
  local tagged=0
  uaccess_tagged "$node" || tagged=$?
  udevadm info --query=property --name="$node" | grep -E '^(CURRENT_)?TAGS='
  udevadm control --exit
  rm -f /run/udev/rules.d/60-vt441x-bridge.rules
  if [ "$tagged" -ne 0 ]; then
    echo "FAIL $node has no uaccess tag with the project's rule installed"
    return 1
  fi
  echo "PASS permission message as user nobody; $node tagged uaccess by the rule only"
}
