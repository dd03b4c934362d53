#!/usr/bin/env bash
# Real PPTP and L2TP dials end to end. The machines that build and test the client run kernels
# without PPP support, so the dials happen inside a Debian kernel booted under QEMU's software
# emulation: pptpd and xl2tpd serve in one network namespace of the guest, the client side dials
# from another, and each case prints one line on the serial console, which this script reads.
#
# Usage: bash scripts/e2e/qemu-dial.sh            (every case)
#        QOR_E2E_CASES=pptp-strong,l2tp-kernel QOR_E2E_VERBOSE=1 bash scripts/e2e/qemu-dial.sh
# Exit status: 0 when every case passed (or the test had to be skipped), 1 otherwise.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE="$ROOT/scripts/e2e/qemu"
CACHE="$ROOT/build/e2e-cache"
# Whole-guest bound: boot, every case, power-off. The guest's own limit is a little shorter so
# that it can still report which case hung before QEMU is ended from outside. Every case run on a
# loaded two-core host takes over ten minutes of emulation.
QEMU_LIMIT_S=${QOR_E2E_QEMU_LIMIT_S:-1200}
GUEST_LIMIT_S=$((QEMU_LIMIT_S - 30))
# A healthy boot reaches /init in well under a minute even on a loaded host.
BOOT_LIMIT_S=${QOR_E2E_BOOT_LIMIT_S:-120}

# pptpd is not among them: installing it would start a PPTP server on this machine. The guest
# takes its programs from the unpacked package instead; libwrap0 is the library it needs.
# dbus-daemon, dbus-bin, polkitd and util-linux (setpriv) give the guest its system bus and polkit.
GUEST_PACKAGES=(qemu-system-x86 busybox-static ppp pptp-linux xl2tpd kmod cpio iproute2 libwrap0
    dbus-daemon dbus-bin polkitd util-linux)
# The guest's nftables (the IPv6 guard) and dnsmasq (the resolvers of the tunnel cases), with the
# libraries this machine may lack; unpacked like pptpd, never installed here.
TUNNEL_PACKAGES=(nftables libnftables1 libnftnl11 libmnl0 dnsmasq-base libnetfilter-conntrack3
    libnfnetlink0 libidn2-0)

log() { echo "qemu-dial: $*"; }

skip() {
    log "SKIP: $*"
    exit 0
}

missing_packages() {
    local p
    for p in "${GUEST_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        skip "not root and missing packages: $(echo $missing)"
    fi
    log "installing $(echo $missing)"
    export DEBIAN_FRONTEND=noninteractive
    # pptpd's package starts its service on install where a service manager runs; the guest
    # starts its own copy, so keep the host's from ever starting.
    timeout 600 apt-get update -qq || true
    timeout 900 apt-get install -y -qq --no-install-recommends $missing >/dev/null ||
        skip "could not install $(echo $missing)"
}

# Downloads package `pkg` and unpacks it under the cache (once per version), never installing it.
# Sets UNPACKED to the tree; skips the test when the package cannot be had.
unpack_package() {
    local pkg=$1 version
    version=$(apt-cache show --no-all-versions "$pkg" 2>/dev/null |
        awk '/^Version:/ {print $2; exit}')
    [ -n "$version" ] || skip "apt-cache knows no $pkg"
    UNPACKED="$CACHE/$pkg-$version"
    [ -e "$UNPACKED/.ready" ] && return 0
    log "downloading $pkg $version"
    rm -rf "$UNPACKED" "$CACHE/download"
    mkdir -p "$UNPACKED" "$CACHE/download"
    (cd "$CACHE/download" && timeout 600 apt-get download "$pkg" >/dev/null 2>&1) ||
        skip "apt-get download $pkg failed"
    dpkg-deb -x "$CACHE"/download/*.deb "$UNPACKED"
    rm -rf "$CACHE/download"
    touch "$UNPACKED/.ready"
}

# The kernel package that linux-image-amd64 points at: installing it would run initramfs and
# boot-loader hooks on this machine.
fetch_kernel() {
    local pkg
    pkg=$(apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    [ -n "$pkg" ] || skip "apt-cache knows no linux-image-amd64"
    KERNEL_VERSION=${pkg#linux-image-}
    unpack_package "$pkg"
    KERNEL_TREE=$UNPACKED
    KERNEL_IMAGE="$KERNEL_TREE/boot/vmlinuz-$KERNEL_VERSION"
    # The package leaves modules.dep to its install hook.
    [ -e "$KERNEL_TREE/lib/modules/$KERNEL_VERSION/modules.dep" ] ||
        depmod -b "$KERNEL_TREE" "$KERNEL_VERSION"
}

# qorctl, whose test mode drives the dials, and the reference back end, when this tree has them,
# so the client's own code does the dialling and logs in.
find_driver() {
    DRIVER=""
    BACKEND=""
    HELPERD=""
    [ -e "$ROOT/programs/qorctl/test_mode/CMakeLists.txt" ] || return 0
    if [ ! -d "$ROOT/build" ] || [ ! -e "$ROOT/build/build.ninja" ]; then
        (cd "$ROOT" && timeout 300 cmake --preset default >/dev/null)
    fi
    timeout 900 cmake --build "$ROOT/build" -j2 --target qorctl qor-backend qor-helperd \
        >/dev/null
    DRIVER="$ROOT/build/programs/qorctl/qorctl"
    BACKEND="$ROOT/build/backend/qor-backend"
    HELPERD="$ROOT/build/programs/qor-helperd/qor-helperd"
}

# The firmware's escape sequences may share the marker's line.
booted() { grep -aq 'QOR-E2E-BEGIN' "$1"; }

# Boots the guest and waits for it to power off. True when the guest reached /init: an emulated
# kernel on a busy host can fail early in its boot, which says nothing about the dials, so the
# caller boots again.
run_guest() {
    local console=$1 pid waited=0
    log "booting the guest (limit ${QEMU_LIMIT_S}s)"
    # -nic none: nothing the guest does can reach any network outside it. no_timer_check: the
    # kernel's timer sanity check fails spuriously when emulation runs slowly.
    timeout --kill-after=10 "$QEMU_LIMIT_S" qemu-system-x86_64 \
        -accel tcg -smp 2 -m 1024 -nographic -no-reboot -nic none \
        -kernel "$KERNEL_IMAGE" -initrd "$CACHE/initramfs.gz" \
        -append "console=ttyS0 rdinit=/init panic=-1 quiet no_timer_check qor_limit=$GUEST_LIMIT_S qor_cases=${QOR_E2E_CASES:-all} qor_verbose=${QOR_E2E_VERBOSE:-0}" \
        </dev/null >"$console" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null && ! booted "$console"; do
        if [ "$waited" -ge "$BOOT_LIMIT_S" ]; then
            log "no /init after ${BOOT_LIMIT_S}s"
            kill -TERM "$pid" 2>/dev/null || true
            break
        fi
        sleep 1
        waited=$((waited + 1))
    done
    wait "$pid" || log "qemu ended with status $?"
    booted "$console"
}

# Prints the case lines and decides: every case must have reported PASS (or KNOWN: a fault
# already reported, which the line describes) and the guest must have reached its end marker,
# or something hung or crashed on the way.
judge() {
    local console=$1 lines cases failed known
    lines=$(tr -d '\r' <"$console" | grep -aE '^CASE [^:]+: (PASS|FAIL|KNOWN) ' || true)
    [ -z "$lines" ] || echo "$lines"
    cases=$(echo "$lines" | grep -c '^CASE' || true)
    failed=$(echo "$lines" | grep -c ': FAIL ' || true)
    known=$(echo "$lines" | grep -c ': KNOWN ' || true)
    if ! tr -d '\r' <"$console" | grep -aq '^QOR-E2E-END'; then
        log "the guest did not finish; last console lines:"
        tail -n 40 "$console"
        return 1
    fi
    if [ "$cases" -eq 0 ]; then
        log "no case ran"
        return 1
    fi
    if [ "$failed" -ne 0 ]; then
        log "$failed of $cases cases failed; guest log in $console"
        return 1
    fi
    log "$((cases - known)) of $cases cases passed, $known showed a known fault"
}

main() {
    [ "$(uname -m)" = x86_64 ] || skip "needs an x86_64 host"
    install_packages
    command -v qemu-system-x86_64 >/dev/null || skip "no qemu-system-x86_64"
    mkdir -p "$CACHE"
    fetch_kernel
    unpack_package pptpd
    PPTPD_TREE=$UNPACKED
    local pkg trees=""
    for pkg in "${TUNNEL_PACKAGES[@]}"; do
        unpack_package "$pkg"
        trees="$trees $UNPACKED"
    done
    find_driver
    QOR_GUEST_TREES=$trees bash "$HERE/build-initramfs.sh" "$KERNEL_TREE" "$KERNEL_VERSION" \
        "$PPTPD_TREE" "$CACHE" "$DRIVER" "$BACKEND" "$HELPERD"
    local console="$CACHE/console.log" attempt
    for attempt in 1 2 3; do
        run_guest "$console" && break
        cp "$console" "$CACHE/console-failed-boot-$attempt.log"
        log "boot attempt $attempt did not reach /init"
    done
    judge "$console"
}

main "$@"
