#!/usr/bin/env bash
# The bridge's hidraw transport and the whole program against the kernel's real USB and HID
# code: boots this machine's Debian kernel in QEMU with a small initramfs, shares this
# machine's root file system read-only (so the guest runs the binaries just built, with the
# system's own hidapi and Qt), makes a software USB device 04d8:00de in the guest (dummy_hcd
# and a configfs HID gadget) served by the simulated bridge, runs the scenarios of guest.sh
# and prints each one's result.
#   tests/usb-vm/run.sh BUILD_DIR [OUT_DIR]
#   VT_VM_ONLY="1 2" tests/usb-vm/run.sh ...   only these scenarios
#   VT_VM_SEED=N    the stress scenario's seed (default 441)
#   VT_VM_CYCLES=N  its unplug cycles (default 50)
#   VT_VM_ACCEL=tcg never try KVM
# BUILD_DIR: a build with the tests (build/test); OUT_DIR (default BUILD_DIR/tests/usb-vm/out)
# receives the results, the guest's console and the scenarios' logs.
# Exits 0 when every scenario passed, 1 when one failed or the guest did not finish in time,
# 77 (skipped) when QEMU, a kernel with its modules, static busybox or the guest's tools are
# missing, naming what to install.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
Skipped=77
only=${VT_VM_ONLY:-}
# As many as guest.sh runs, so a scenario added there is awaited here.
Scenarios=$(grep -c '^scenario [0-9]' "$here/guest.sh")
[ -z "$only" ] || Scenarios=$(wc -w <<<"$only")
# Every wait is bounded: the guest gets this long in all, boot included. A run takes about
# 100-170 s on two free cores; the rest is room for a machine busy with other work.
GuestSeconds=${VT_VM_SECONDS:-270}

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
# The guest has /tmp and /run of its own: a source or build tree that lies there on this
# machine is shared with the guest as well, read-only, and mounted at the same path.
trees=()
for dir in "$source" "$build"; do
  case "$dir/" in
    *[[:space:],]*)
      echo "usb-vm: $dir has a space or a comma in its path, which the guest cannot be told" >&2
      exit 1
      ;;
    /tmp/* | /run/*)
      inside=""
      for tree in "${trees[@]}"; do
        case "$dir/" in "$tree"/*) inside=yes ;; esac
      done
      [ -n "$inside" ] || trees+=("$dir")
      ;;
  esac
done
out=${2:-$build/tests/usb-vm/out}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$build/tests/usb-vm/guest-image
mkdir -p "$work"

skip() {
  echo "SKIPPED: $* (Debian: apt-get install qemu-system-x86 linux-image-amd64 busybox-static" \
    "kmod cpio xz-utils systemd udev xvfb xdotool x11-utils)" >&2
  exit "$Skipped"
}

# --- what the guest needs from this machine
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed"
kernel=""
for candidate in $(compgen -G "/boot/vmlinuz-*" | sort -rV); do
  version=${candidate#/boot/vmlinuz-}
  if [ -r "$candidate" ] && [ -d "/lib/modules/$version/kernel" ]; then
    kernel=$candidate
    break
  fi
done
[ -n "$kernel" ] || skip "no readable /boot/vmlinuz-* with its modules in /lib/modules"
busybox=$(command -v busybox || true)
[ -n "$busybox" ] || skip "busybox is not installed"
if ldd "$busybox" >/dev/null 2>&1; then
  skip "$busybox is linked dynamically; the initramfs needs the static one"
fi
for tool in modprobe cpio setpriv udevadm Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x /lib/systemd/systemd-udevd ] || skip "systemd-udevd is not installed"
for binary in tests/usb-vm/vt-usb-vm-guest virtualboard/vt-gadget-board app/vt441x-tester \
  tests/e2e/vt-xtool; do
  [ -x "$build/$binary" ] || skip "$build/$binary is not built"
done

# --- the kernel, uncompressed once: QEMU loads the ELF through its PVH entry, much faster
# under TCG than a bzImage that decompresses itself in emulation
vmlinux=$work/vmlinux-$version
if [ ! -s "$vmlinux" ]; then
  offset=$(grep -abo $'\xfd7zXZ\x00' "$kernel" | head -n1 | cut -d: -f1 || true)
  if [ -n "$offset" ]; then
    # The stream is followed by the rest of the image: xz complains, the kernel is whole.
    tail -c +$((offset + 1)) "$kernel" | xz -dcq >"$vmlinux.part" 2>/dev/null || true
  fi
  if [ -s "$vmlinux.part" ] && [ "$(head -c 4 "$vmlinux.part" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
    mv "$vmlinux.part" "$vmlinux"
  else
    rm -f "$vmlinux.part"
    vmlinux=$kernel
  fi
fi
bios=()
if [ -r /usr/share/qemu/qboot.rom ] && [ "$vmlinux" != "$kernel" ]; then
  bios=(-bios /usr/share/qemu/qboot.rom)
fi

# --- the initramfs: static busybox, the modules in dependency order, /init
initramfs=$work/initramfs-$version.cpio
if [ ! -s "$initramfs" ] || [ "$here/init.sh" -nt "$initramfs" ]; then
  root=$work/root
  rm -rf "$root"
  mkdir -p "$root/bin" "$root/modules" "$root/proc" "$root/sys" "$root/dev" "$root/newroot"
  cp "$busybox" "$root/bin/busybox"
  cp "$here/init.sh" "$root/init"
  chmod 755 "$root/init"
  : >"$root/modules/order"
  for module in virtio_pci 9pnet_virtio 9p configfs dummy_hcd libcomposite usb_f_hid usbhid \
    hid_generic; do
    modprobe -S "$version" --show-depends "$module" | while read -r kind path _; do
      [ "$kind" = insmod ] || continue
      name=$(basename "$path")
      grep -qx "$name" "$root/modules/order" && continue
      case "$path" in
        *.ko) cp "$path" "$root/modules/$name" ;;
        *.ko.xz) xz -dc "$path" >"$root/modules/${name%.xz}"; name=${name%.xz} ;;
        *.ko.zst) zstd -dcq "$path" >"$root/modules/${name%.zst}"; name=${name%.zst} ;;
      esac
      echo "$name" >>"$root/modules/order"
    done
  done
  (cd "$root" && find . | cpio -o -H newc --quiet) >"$initramfs.part"
  mv "$initramfs.part" "$initramfs"
fi

# --- what the guest script is told
rm -f "$out"/results "$out"/*.log "$out"/console
cat >"$out/config" <<CONFIG
VT_SOURCE=$source
VT_BUILD=$build
VT_SEED=${VT_VM_SEED:-441}
VT_ONLY="$only"
VT_VM_CYCLES=${VT_VM_CYCLES:-50}
CONFIG

# The trees under /tmp or /run, as 9p shares tree0, tree1 and their paths for /init.
tree_shares=()
tree_list=""
for i in "${!trees[@]}"; do
  tree_shares+=(-virtfs "local,path=${trees[$i]},mount_tag=tree$i,security_model=none,readonly=on,multidevs=remap")
  tree_list+="${tree_list:+,}${trees[$i]}"
done

# boot ACCEL SECONDS: runs the guest to its end or for SECONDS at most.
boot() {
  local accel=$1 seconds=$2
  timeout --kill-after=5 "$seconds" qemu-system-x86_64 \
    -accel "$accel" -m 768 -smp 2 "${bios[@]}" \
    -nographic -no-reboot -nodefaults -serial "file:$out/console" \
    -kernel "$vmlinux" -initrd "$initramfs" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 vt_guest=$here/guest.sh vt_trees=$tree_list" \
    -virtfs "local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$out,mount_tag=out,security_model=none" \
    "${tree_shares[@]}" \
    </dev/null >"$out/qemu.log" 2>&1
}

# One guest at a time on this machine: test runs of several build trees side by side would
# each slow the others' emulation past their time limits.
lock=${TMPDIR:-/tmp}/vt441x-usb-vm.lock
exec {lock_fd}>>"$lock"
waited=$(date +%s)
if ! flock -w 300 "$lock_fd"; then
  echo "usb-vm: another run held $lock for 300 s" >&2
  exit 1
fi
waited=$(($(date +%s) - waited))
[ "$waited" -lt 2 ] || echo "usb-vm: waited $waited s for another run's guest to finish"

start=$(date +%s%N)
status=0
# KVM only where it boots this kernel: a guest that prints nothing within a few seconds is
# given up and the run starts again under TCG.
accel=tcg,thread=multi
if [ -w /dev/kvm ] && [ "${VT_VM_ACCEL:-}" != tcg ]; then
  boot kvm "$GuestSeconds" &
  kvm_pid=$!
  for _ in $(seq 30); do
    grep -qa "vt-guest:" "$out/console" 2>/dev/null && break
    sleep 0.1
  done
  if grep -qa "vt-guest:" "$out/console" 2>/dev/null; then
    accel=kvm
    wait "$kvm_pid" || status=$?
  else
    kill "$kvm_pid" 2>/dev/null || true
    wait "$kvm_pid" 2>/dev/null || true
    rm -f "$out/console"
  fi
fi
if [ "$accel" != kvm ]; then
  boot "$accel" "$GuestSeconds" || status=$?
fi
wall_ms=$((($(date +%s%N) - start) / 1000000))

echo "usb-vm: $accel, guest wall time $((wall_ms / 1000)).$(printf %03d $((wall_ms % 1000))) s, $version"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "usb-vm: the guest did not finish within $GuestSeconds s" >&2
fi
passed=0
if [ -s "$out/results" ]; then
  cat "$out/results"
  passed=$(grep -c '^PASS ' "$out/results" || true)
fi
if [ "$passed" -ne "$Scenarios" ]; then
  echo "usb-vm: $passed of $Scenarios scenarios passed; the guest's console (last lines):" >&2
  tail -n 40 "$out/console" >&2 2>/dev/null || true
  exit 1
fi
