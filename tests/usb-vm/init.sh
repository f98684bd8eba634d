#!/bin/busybox sh
# shellcheck shell=dash disable=SC2154  # vt_guest comes from the kernel command line
# /init of the guest's initramfs: loads the modules the test needs (in their dependency
# order, listed in /modules/order), mounts the host's root file system read-only and the
# results share writable over virtio-9p, and hands over to the guest script on that root
# (its path in the kernel parameter vt_guest).
/bin/busybox echo "vt-guest: init"
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
while read -r module; do
  insmod "/modules/$module" || echo "init: insmod $module failed"
done </modules/order
mkdir -p /newroot
p9="trans=virtio,version=9p2000.L,msize=262144"
if ! mount -t 9p -o "$p9,ro" root /newroot; then
  echo "init: cannot mount the host's root"
  echo o >/proc/sysrq-trigger
fi
mount -t tmpfs -o mode=1777 tmp /newroot/tmp
mount -t tmpfs -o mode=755 run /newroot/run
mkdir /newroot/run/vt
mount -t 9p -o "$p9" out /newroot/run/vt
# Source and build trees that lie under the host's /tmp or /run come as shares of their own
# (vt_trees: their paths, comma-separated), mounted where they lie on the host.
i=0
for tree in $(echo "${vt_trees:-}" | tr , ' '); do
  mkdir -p "/newroot$tree"
  mount -t 9p -o "$p9,ro" "tree$i" "/newroot$tree" || echo "init: cannot mount $tree"
  i=$((i + 1))
done
for fs in proc sys dev; do mount --move "/$fs" "/newroot/$fs"; done
exec switch_root /newroot /bin/bash "$vt_guest"
