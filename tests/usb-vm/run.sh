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
#   VT_VM_CYCLES=N  its unplug cycles on a guest of full speed (default 50; a slower guest
#                   runs fewer, 20 at least)
#   VT_VM_ACCEL=tcg never try KVM
#   VT_VM_SECONDS=N the most the guest may take in all, whatever its speed (default 1500)
# BUILD_DIR: a build with the tests (build/test); OUT_DIR (default BUILD_DIR/tests/usb-vm/out)
# receives the results, the guest's console and QEMU's output (console-ACCEL, qemu-ACCEL.log
# for each guest started), its progress and the scenarios' logs.
# Exits 0 when every scenario passed, 1 when one failed or the guest did not finish in time,
# 77 (skipped) when QEMU, a kernel with its modules, static busybox or the guest's tools are
# missing, naming what to install.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
Skipped=77
only=${VT_VM_ONLY:-}
# As many as guest.sh runs, so a scenario added there is awaited here.
Scenarios=$(grep -cE '^ *scenario [0-9]' "$here/guest.sh")
[ -z "$only" ] || Scenarios=$(wc -w <<<"$only")
# The guest is bounded by its progress, not by a guess of the machine's speed: it times a
# fixed piece of work at boot and says how long one of its steps may take at that speed
# (guest.sh); it must boot within BootSeconds, and is given up when no step ends within that
# time. Its work is fixed once its speed is known, so CeilingSeconds, far above what a busy
# two-core machine takes, bounds it in all (below ctest's timeout for usb-vm.Scenarios). The
# measured speed is not trusted for the whole run's time: under load it varies several times
# from one boot to the next.
BootSeconds=180
CeilingSeconds=${VT_VM_SECONDS:-1500}
# A KVM guest that has not started its script in this time is given up for TCG.
KvmStartSeconds=6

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
rm -f "$out"/results "$out"/progress "$out"/*.log "$out"/console*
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

# Guests of several build trees may run side by side: each has its own image, shares and
# results, and no port or device but /dev/kvm, which serves many. They share the machine's
# cores, which only slows each of them, and each one's bounds follow its own speed.

# --- the guests: each in a process group of its own, ended with it on every path
guest_pid=""
# running PID: true while PID runs (an ended child not yet waited for does not count).
running() {
  local state
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}
# stop_guest: ends the present guest's whole process group (QEMU and anything it started).
stop_guest() {
  [ -n "$guest_pid" ] || return 0
  kill -TERM -- "-$guest_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    running "$guest_pid" || break
    sleep 0.1
  done
  kill -KILL -- "-$guest_pid" 2>/dev/null || true
  wait "$guest_pid" 2>/dev/null || true
  guest_pid=""
}
trap stop_guest EXIT
trap 'stop_guest; exit 129' HUP
trap 'stop_guest; exit 130' INT
trap 'stop_guest; exit 143' TERM

# start_guest ACCEL NAME: boots a guest in the background (guest_pid), its console in
# console-NAME and QEMU's own output in qemu-NAME.log. setsid gives it a process group of
# its own; --pdeathsig ends QEMU even when this script is killed without a chance to trap.
start_guest() {
  local accel=$1 name=$2
  rm -f "$out/results" "$out/progress" "$out"/[0-9]-*.log
  setsid setpriv --pdeathsig KILL qemu-system-x86_64 \
    -accel "$accel" -m 768 -smp 2 "${bios[@]}" \
    -nographic -no-reboot -nodefaults -serial "file:$out/console-$name" \
    -kernel "$vmlinux" -initrd "$initramfs" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 vt_guest=$here/guest.sh vt_trees=$tree_list" \
    -virtfs "local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$out,mount_tag=out,security_model=none" \
    "${tree_shares[@]}" \
    </dev/null >"$out/qemu-$name.log" 2>&1 &
  guest_pid=$!
}

now_s() { date +%s; }

# The guest's speed line (guest.sh: "calibrated ..."), and one of its figures.
calibration() { grep -m1 ' calibrated ' "$out/progress" 2>/dev/null; }
figure() { calibration | sed -n "s/.* $1=\([0-9]*\).*/\1/p"; }

# watch_guest NAME: waits for the present guest to end; its exit status, or 124 when it was
# given up (and stopped), with the reason on stderr.
watch_guest() {
  local name=$1 started last_step lines=0 now step=0 count
  started=$(now_s)
  last_step=$started
  while running "$guest_pid"; do
    now=$(now_s)
    count=0
    [ ! -e "$out/progress" ] || count=$(wc -l <"$out/progress")
    if [ "$count" -ne "$lines" ]; then
      lines=$count
      last_step=$now
      if [ "$step" -eq 0 ] && calibration >/dev/null; then
        step=$(figure step-s)
      fi
    fi
    local why=""
    if grep -qa "KVM internal error" "$out/qemu-$name.log" 2>/dev/null; then
      why="QEMU reported a KVM internal error"
    elif [ "$step" -eq 0 ] && ((now - started > BootSeconds)); then
      why="the guest did not start its scenarios within $BootSeconds s"
    elif [ "$step" -gt 0 ] && ((now - last_step > step)); then
      why="no step of the guest ended within $step s (the last: $(tail -n1 "$out/progress" | cut -d' ' -f2-))"
    elif ((now - started > CeilingSeconds)); then
      why="the guest did not finish within $CeilingSeconds s"
    fi
    if [ -n "$why" ]; then
      echo "usb-vm: $name: $why; stopped" >&2
      stop_guest
      return 124
    fi
    sleep 0.2
  done
  local status=0
  wait "$guest_pid" || status=$?
  guest_pid=""
  return "$status"
}

start=$(date +%s%N)
status=0
# KVM only where it boots this kernel: a guest that reports an internal error, or has not
# started its script within a few seconds, is stopped and the run starts again under TCG.
accel=tcg
if [ -w /dev/kvm ] && [ "${VT_VM_ACCEL:-}" != tcg ]; then
  start_guest kvm kvm
  deadline=$(($(now_s) + KvmStartSeconds))
  while running "$guest_pid" && ! grep -qa "vt-guest: started" "$out/console-kvm" 2>/dev/null &&
    ! grep -qa "KVM internal error" "$out/qemu-kvm.log" 2>/dev/null && (($(now_s) < deadline)); do
    sleep 0.1
  done
  if grep -qa "vt-guest: started" "$out/console-kvm" 2>/dev/null &&
    ! grep -qa "KVM internal error" "$out/qemu-kvm.log" 2>/dev/null; then
    accel=kvm
    watch_guest kvm || status=$?
    # An internal error later in the run also falls back to TCG, from the start.
    if grep -qa "KVM internal error" "$out/qemu-kvm.log" 2>/dev/null; then
      accel=tcg
      status=0
    fi
  else
    echo "usb-vm: KVM: $(grep -am1 "KVM internal error" "$out/qemu-kvm.log" 2>/dev/null ||
      echo "the guest did not start within $KvmStartSeconds s"); running under TCG"
    stop_guest
  fi
fi
if [ "$accel" = tcg ]; then
  start=$(date +%s%N)
  start_guest tcg,thread=multi tcg
  watch_guest tcg || status=$?
fi
trap - EXIT HUP INT TERM
wall_ms=$((($(date +%s%N) - start) / 1000000))
wall_s=$((wall_ms / 1000))

echo "usb-vm: $accel, guest wall time $wall_s.$(printf %03d $((wall_ms % 1000))) s, $version"
# A guest slower than a quiet machine's, by its own measure or by its time, passes all the
# same when every check passed; the figures say how slow.
speed=$(figure speed-pct)
expect=$(figure expect-s)
if [ -n "$speed" ] && { [ "$speed" -ge 150 ] || [ "$wall_s" -gt $((expect * 3 / 2)) ]; }; then
  echo "usb-vm: slow: the guest's calibration took $(figure ms) ms (a quiet machine's: $(figure quiet-ms) ms," \
    "speed $speed %); $(figure cycles) stress cycles of $(figure of); $wall_s s where its speed let" \
    "expect $expect s"
fi
passed=0
if [ -s "$out/results" ]; then
  cat "$out/results"
  passed=$(grep -c '^PASS ' "$out/results" || true)
fi
if [ "$passed" -ne "$Scenarios" ]; then
  name=${accel%%,*}
  echo "usb-vm: $passed of $Scenarios scenarios passed (exit $status); the guest's console (last lines):" >&2
  tail -n 40 "$out/console-$name" >&2 2>/dev/null || true
  if [ -s "$out/qemu-$name.log" ]; then
    echo "usb-vm: QEMU's output (last lines):" >&2
    tail -n 20 "$out/qemu-$name.log" >&2
  fi
  exit 1
fi
