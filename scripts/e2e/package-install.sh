#!/usr/bin/env bash
# The Debian packages in a clean Debian 12 root: a minimal system made by mmdebstrap (cached in
# build/e2e-cache/), the packages installed there with apt-get install ./FILE.deb so apt
# resolves their dependencies from Debian, then `qorctl --version` and `qorctl login` against
# the packaged qor-backend on loopback; the helper's bus policy, activation file, unit and
# polkit actions where the system bus and polkit look for them, found by the root's own system
# bus and polkit, and the unit neither enabled nor started; then removal, which must end the
# helper the root's bus started and leave none of the packages' files behind (dpkg -L before, a
# look at every one of them after).
# First builds the packages (scripts/package.sh, lintian without errors) unless DEB_DIR names
# built ones; the install needs root (chroot) and is skipped (exit 0) without root or mmdebstrap.
# Usage: sudo bash scripts/e2e/package-install.sh [DEB_DIR]
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/../.." && pwd)
debs=${1:-$root_dir/build/deb}
cache=$root_dir/build/e2e-cache
packages=(qorclient-common qor-helperd qorctl qor-backend qorclient)

# The packages of this tree, built afresh unless a folder of them is named; lintian errors fail.
if [ $# -eq 0 ]; then
  if bash "$root_dir/scripts/package.sh"; then echo "CASE package-build: PASS"; else
    echo "CASE package-build: FAIL"
    exit 1
  fi
fi
if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
  echo "SKIP: installing into a clean root needs root and mmdebstrap"
  exit 0
fi
for p in "${packages[@]}"; do
  ls "$debs/${p}_"*.deb >/dev/null
done

mkdir -p "$cache"
if [ ! -s "$cache/bookworm-apt.tar" ]; then
  mmdebstrap --quiet --variant=apt bookworm "$cache/bookworm-apt.new.tar" http://deb.debian.org/debian
  mv "$cache/bookworm-apt.new.tar" "$cache/bookworm-apt.tar"
fi

work=$(mktemp -d /tmp/qor-package-install.XXXXXX)
chroot_dir=$work/root
bus=""
# The processes running inside the root (none but what these checks start).
processes_in_root() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$chroot_dir" ] && echo "${p#/proc/}"
  done
  return 0
}
cleanup() {
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  for pid in $(processes_in_root); do kill "$pid" 2>/dev/null || true; done
  for m in proc dev; do umount -l "$chroot_dir/$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$chroot_dir"
tar -xf "$cache/bookworm-apt.tar" -C "$chroot_dir"
mount -t proc proc "$chroot_dir/proc"
mount --bind /dev "$chroot_dir/dev"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
mkdir -p "$chroot_dir/tmp/debs"
for p in "${packages[@]}"; do cp "$debs/${p}_"*.deb "$chroot_dir/tmp/debs/"; done
in_root() { chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive "$@"; }

failed=0
check() {  # check NAME COMMAND...: runs it, prints PASS or FAIL
  local name=$1; shift
  if "$@"; then echo "CASE $name: PASS"; else echo "CASE $name: FAIL"; failed=1; fi
}

# No package's maintainer script may start a daemon in the root (the system bus, polkit);
# the checks below start what they need themselves.
printf '#!/bin/sh\nexit 101\n' >"$chroot_dir/usr/sbin/policy-rc.d"
chmod 755 "$chroot_dir/usr/sbin/policy-rc.d"

# What the clean root holds before, so that removal can be judged on the packages' own files.
in_root find / -xdev -path /proc -prune -o -print | sort >"$work/before"
in_root apt-get update -qq
debs_in_root=()
for p in "${packages[@]}"; do debs_in_root+=("/tmp/debs/$(basename "$debs/${p}_"*.deb)"); done
check install in_root apt-get install -y -qq --no-install-recommends "${debs_in_root[@]}"
for p in "${packages[@]}"; do in_root dpkg -L "$p"; done | sort -u >"$work/package-files"

check version bash -c "chroot '$chroot_dir' qorctl --version | grep -q '^qorctl [0-9]'"
# The packaged back end on a loopback port, and the packaged qorctl logging in to it.
in_root qor-backend seed-demo --db /tmp/b.db >/dev/null
chroot "$chroot_dir" qor-backend serve --db /tmp/b.db --listen 127.0.0.1:0 --port-file /tmp/port \
  >"$work/backend.log" 2>&1 &
backend=$!
for _ in $(seq 100); do [ -s "$chroot_dir/tmp/port" ] && break; sleep 0.1; done
port=$(cat "$chroot_dir/tmp/port" 2>/dev/null || echo 0)
login() {
  echo demo123 | chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root \
    qorctl --backend "127.0.0.1:$port" --system-dir /tmp login --user demo --password-stdin
}
check login login
check areas-with-remembered-login bash -c "chroot '$chroot_dir' /usr/bin/env -i PATH=/usr/bin:/bin \
  HOME=/root qorctl --backend 127.0.0.1:$port --system-dir /tmp areas | grep -qx 中转加速"
kill "$backend" 2>/dev/null || true
wait "$backend" 2>/dev/null || true

# The helper's files where the system bus, polkit and systemd look for them, naming each other.
helper_files() {
  local r=$chroot_dir activation=/usr/share/dbus-1/system-services/net.qorclient.Helper1.service
  local unit=/usr/lib/systemd/system/qor-helperd.service exec
  test -f "$r/usr/share/dbus-1/system.d/net.qorclient.Helper1.conf" &&
    test -f "$r$activation" && test -f "$r$unit" &&
    test -f "$r/usr/share/polkit-1/actions/net.qorclient.helper.policy" || return 1
  exec=$(sed -n 's/^Exec=//p' "$r$activation")
  [ "$exec" = /usr/libexec/qor-helperd ] && test -x "$r$exec" &&
    grep -qx "ExecStart=$exec" "$r$unit" &&
    grep -qx "SystemdService=$(basename "$unit")" "$r$activation"
}
check helper-files helper_files
# Bus-activated: the package neither enables the unit nor starts the helper.
not_enabled_or_started() {
  [ -z "$(find "$chroot_dir/etc/systemd" -name 'qor-helperd*' 2>/dev/null)" ] &&
    [ -z "$(processes_in_root)" ]
}
check helper-not-enabled-or-started not_enabled_or_started
# The root's own system bus reads the policy and offers the helper for activation, and polkit
# (activated by that bus) knows the helper's actions.
mkdir -p "$chroot_dir/run/dbus"
chroot "$chroot_dir" dbus-daemon --system --nofork --nopidfile >"$work/bus.log" 2>&1 &
bus=$!
for _ in $(seq 100); do [ -S "$chroot_dir/run/dbus/system_bus_socket" ] && break; sleep 0.1; done
activatable() {
  in_root dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListActivatableNames | grep -q '"net.qorclient.Helper1"'
}
check bus-activates-helper activatable
actions_known() {
  in_root pkaction --action-id net.qorclient.helper.connect --verbose | grep -q 'implicit active: *yes'
}
check polkit-knows-actions actions_known

# The helper as the bus starts it on a first call (a plain process of the bus's, no systemd
# runs here); removing the package ends it, while the bus that started it is still there.
helper_processes() {
  local pid
  for pid in $(processes_in_root); do
    case $(readlink "/proc/$pid/exe" 2>/dev/null) in
      "$chroot_dir/usr/libexec/qor-helperd"*) echo "$pid" ;;
    esac
  done
  return 0
}
started_by_bus() {
  in_root dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.StartServiceByName string:net.qorclient.Helper1 uint32:0 >/dev/null &&
    [ -n "$(helper_processes)" ]
}
check helper-started-by-bus started_by_bus
check purge in_root apt-get purge -y -qq "${packages[@]}"
check purge-ends-helper test -z "$(helper_processes)"

kill "$bus" 2>/dev/null || true
wait "$bus" 2>/dev/null || true
bus=""
# Its socket too, which the later removals' triggers would otherwise try to reach.
rm -f "$chroot_dir/run/dbus/system_bus_socket"
# What the bus started in the root (polkitd) ends with it; whatever does not is ended here.
for _ in $(seq 50); do [ -z "$(processes_in_root)" ] && break; sleep 0.1; done
for pid in $(processes_in_root); do kill "$pid" 2>/dev/null || true; done
in_root apt-get autoremove --purge -y -qq >/dev/null
# Every file the packages installed is gone; folders they brought are gone unless the root
# had them before.
leftovers=$(while read -r f; do
  [ "$f" = "/." ] && continue  # dpkg lists the root itself for every package
  [ -e "$chroot_dir$f" ] || [ -L "$chroot_dir$f" ] || continue
  [ -d "$chroot_dir$f" ] && grep -qxF "$f" "$work/before" && continue
  echo "$f"
done <"$work/package-files")
check nothing-left test -z "$leftovers"
[ -z "$leftovers" ] || echo "left behind: $leftovers"
exit $failed
