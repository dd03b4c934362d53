#!/usr/bin/env bash
# Assembles the guest's root file system as a gzipped newc cpio: busybox, the VPN programs with
# every library ldd names (the dynamic loader included), the PPP kernel modules in load order,
# the configuration of both sides and the /init that runs the cases.
#
# Usage: build-initramfs.sh KERNEL_TREE KERNEL_VERSION PPTPD_TREE OUT_DIR [DRIVER [BACKEND [HELPERD]]]
# PPTPD_TREE is pptpd's package unpacked: the guest needs its programs, this machine must not
# run its service. QOR_GUEST_TREES names more unpacked packages (nftables, dnsmasq and their
# libraries), whose programs and libraries the guest gets as they are.
set -euo pipefail

KERNEL_TREE=$1
KERNEL_VERSION=$2
PPTPD_TREE=$3
OUT=$4
DRIVER=${5:-}
BACKEND=${6:-}
HELPERD=${7:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOTFS="$OUT/rootfs"

# What the dials need, in the order the kernel must load them (a module's dependencies first).
MODULES=(slhc ppp_generic ppp_async ppp_synctty libarc4 ppp_mppe pppox veth
    ip6_udp_tunnel udp_tunnel l2tp_core l2tp_netlink l2tp_ppp)
# nftables for the IPv6 guard: without nf_tables nft cannot even list tables, and libcrc32c
# loads only after crc32c_generic.
MODULES+=(crc32c_generic libcrc32c nfnetlink nf_tables nf_reject_ipv4 nf_reject_ipv6 nft_reject
    nft_reject_inet)

BINARIES=(/usr/sbin/pppd /usr/sbin/pptp /usr/sbin/xl2tpd /usr/bin/ip)
PPTPD_BINARIES=(/usr/sbin/pptpd /usr/sbin/pptpctrl)
UNPACKED_TREES=${QOR_GUEST_TREES:-}
UNPACKED_BINARIES=(/usr/sbin/nft /usr/sbin/dnsmasq)

# Copies every library ldd names for `binary` (the dynamic loader included) into the guest.
copy_libraries_of() {
    local binary=$1 lib
    if ldd "$binary" 2>/dev/null | grep -q 'not found'; then
        echo "libraries of $binary missing: $(ldd "$binary" | grep 'not found')" >&2
        exit 1
    fi
    # ldd prints "name => /path (addr)" for libraries and "/path (addr)" for the loader.
    for lib in $(ldd "$binary" 2>/dev/null | grep -oE '/[^ ]+' || true); do
        # A library of an unpacked package is in the guest already, at its own path.
        case "$lib" in "$OUT"/*) continue ;; esac
        [ -e "$ROOTFS$lib" ] && continue
        install -D -m 0755 "$(readlink -f "$lib")" "$ROOTFS$lib"
    done
}

# Installs `binary` at `path` in the guest, with its libraries.
install_program() {
    local binary=$1 path=$2
    install -D -m 0755 "$binary" "$ROOTFS$path"
    copy_libraries_of "$binary"
}

add_busybox() {
    install -D -m 0755 /bin/busybox "$ROOTFS/bin/busybox"
    local applet
    for applet in $(/bin/busybox --list); do
        # /usr/bin/ip must stay iproute2's: busybox's applet knows no network namespaces.
        [ -e "$ROOTFS/bin/$applet" ] || ln -s busybox "$ROOTFS/bin/$applet"
    done
    mkdir -p "$ROOTFS/sbin" "$ROOTFS/usr/bin" "$ROOTFS/usr/sbin"
}

add_programs() {
    local file
    for file in "${BINARIES[@]}" /usr/lib/pppd/*/pppol2tp.so; do
        install_program "$file" "$file"
    done
    for file in "${PPTPD_BINARIES[@]}"; do
        install_program "$PPTPD_TREE$file" "$file"
    done
    # Whatever starts pppd by its usual path (the client's dial-up layer, xl2tpd) reaches a
    # wrapper that records its exit status, which xl2tpd does not always report. pptpd is
    # configured with the real one.
    mv "$ROOTFS/usr/sbin/pppd" "$ROOTFS/usr/sbin/pppd.real"
    install -m 0755 "$HERE/pppd-wrapper" "$ROOTFS/usr/sbin/pppd"
    if [ -n "$DRIVER" ]; then
        install_program "$DRIVER" /usr/bin/qorctl
    fi
    if [ -n "$DRIVER$BACKEND" ]; then
        add_gconv
    fi
    add_bus_and_polkit
    if [ -n "$BACKEND" ]; then
        install_program "$BACKEND" /usr/bin/qor-backend
        install -D -m 0644 "$HERE/../../../deploy/qor-deployment.ini" "$ROOTFS/e2e/qor-deployment.ini"
    fi
}

# The system bus, polkit and qor-helperd, for the cases in which a user's client dials through
# the helper; setpriv runs the client as that user (by its full path: busybox has an applet of
# the same name that knows none of its options), dbus-send waits for names on the bus.
add_bus_and_polkit() {
    local system="$HERE/../../../programs/qor-helperd/system" dbus_version libdbus_version
    [ -n "$HELPERD" ] || return 0
    # dbus-daemon binds to private symbols of its own libdbus: both must be of one version, and
    # ldd takes libdbus from this machine.
    dbus_version=$(dpkg-query -W -f='${Version}' dbus-daemon)
    libdbus_version=$(dpkg-query -W -f='${Version}' libdbus-1-3)
    [ "$dbus_version" = "$libdbus_version" ] || {
        echo "dbus-daemon $dbus_version and libdbus-1-3 $libdbus_version differ" >&2
        exit 1
    }
    install_program /usr/bin/dbus-daemon /usr/bin/dbus-daemon
    install_program /usr/bin/dbus-send /usr/bin/dbus-send
    install_program /usr/lib/polkit-1/polkitd /usr/lib/polkit-1/polkitd
    install_program /usr/bin/setpriv /usr/bin/setpriv
    install_program "$HELPERD" /usr/libexec/qor-helperd
    install -D -m 0644 /usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf \
        "$ROOTFS/usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf"
    # The project's own bus policy and polkit actions, as a desktop installs them.
    install -D -m 0644 "$system/net.qorclient.Helper1.conf" \
        "$ROOTFS/usr/share/dbus-1/system.d/net.qorclient.Helper1.conf"
    install -D -m 0644 "$system/net.qorclient.helper.policy" \
        "$ROOTFS/usr/share/polkit-1/actions/net.qorclient.helper.policy"
    mkdir -p "$ROOTFS/usr/share/polkit-1/rules.d" "$ROOTFS/run/dbus"
}

# The programs of the unpacked packages, with every library of theirs; ldd finds those first.
add_unpacked_programs() {
    local tree dir file lib_path=""
    [ -n "$UNPACKED_TREES" ] || return 0
    for tree in $UNPACKED_TREES; do
        for dir in lib/x86_64-linux-gnu usr/lib/x86_64-linux-gnu; do
            [ -d "$tree/$dir" ] || continue
            mkdir -p "$ROOTFS/$dir"
            cp -a "$tree/$dir/." "$ROOTFS/$dir/"
            lib_path="$lib_path:$tree/$dir"
        done
    done
    for file in "${UNPACKED_BINARIES[@]}"; do
        for tree in $UNPACKED_TREES; do
            [ -e "$tree$file" ] || continue
            install -D -m 0755 "$tree$file" "$ROOTFS$file"
            LD_LIBRARY_PATH=${lib_path#:} copy_libraries_of "$tree$file"
        done
    done
}

# Client and back end speak GBK on the wire through iconv, which loads its converters.
add_gconv() {
    local dir
    dir=$(dirname "$(find /usr/lib -name GBK.so -path '*gconv*' | head -n 1)")
    mkdir -p "$ROOTFS$dir"
    cp -a "$dir"/gconv-modules* "$dir"/GBK.so "$dir"/UTF-16.so "$dir"/UTF-32.so "$dir"/UNICODE.so \
        "$ROOTFS$dir/"
}

add_modules() {
    local name path n=10
    mkdir -p "$ROOTFS/modules"
    for name in "${MODULES[@]}"; do
        path=$(modinfo -b "$KERNEL_TREE" -k "$KERNEL_VERSION" -F filename "$name")
        case "$path" in
            *.ko) cp "$path" "$ROOTFS/modules/$n-$name.ko" ;;
            *.ko.xz) xz -dc "$path" >"$ROOTFS/modules/$n-$name.ko" ;;
            *.ko.zst) zstd -qdc "$path" >"$ROOTFS/modules/$n-$name.ko" ;;
            *) echo "no module file for $name" >&2 && exit 1 ;;
        esac
        n=$((n + 1))
    done
}

add_guest_files() {
    mkdir -p "$ROOTFS"/{proc,sys,dev,run,tmp,var,etc,root}
    ln -sfn /run "$ROOTFS/var/run"
    ln -sfn /run/lock "$ROOTFS/var/lock"
    cp -a "$HERE/etc/." "$ROOTFS/etc/"
    install -m 0755 "$HERE/init" "$ROOTFS/init"
    install -D -m 0644 "$HERE/guest-lib.sh" "$ROOTFS/e2e/guest-lib.sh"
    install -D -m 0644 "$HERE/cases.sh" "$ROOTFS/e2e/cases.sh"
    install -D -m 0644 "$HERE/routed-lan.sh" "$ROOTFS/e2e/routed-lan.sh"
    install -D -m 0644 "$HERE/cases-routed.sh" "$ROOTFS/e2e/cases-routed.sh"
    install -D -m 0644 "$HERE/cases-helper.sh" "$ROOTFS/e2e/cases-helper.sh"
    install -D -m 0644 "$HERE/client-pppd.sh" "$ROOTFS/e2e/client-pppd.sh"
    install -D -m 0644 "$HERE/client-driver.sh" "$ROOTFS/e2e/client-driver.sh"
    install -D -m 0755 "$HERE/run-case.sh" "$ROOTFS/e2e/run-case.sh"
    install -D -m 0755 "$HERE/pppd-dryrun" "$ROOTFS/e2e/pppd-dryrun"
    install -D -m 0644 "$HERE/hostile-values.tsv" "$ROOTFS/e2e/hostile-values.tsv"
    # Secrets files are read only by root; pppd warns about looser modes.
    chmod 0600 "$ROOTFS"/etc/ppp/*-secrets "$ROOTFS"/etc/netns/srv/ppp/*-secrets
    # polkitd drops to its own user; qorok is the user whom polkit allows the helper's actions
    # (etc/polkit-1/rules.d), qorno one whom it refuses them.
    printf '%s\n' "root:x:0:0:root:/root:/bin/sh" "polkitd:x:996:996:polkit:/nonexistent:/bin/false" \
        "qorok:x:4101:4101:allowed:/tmp:/bin/sh" "qorno:x:4102:4102:refused:/tmp:/bin/sh" \
        >"$ROOTFS/etc/passwd"
    printf '%s\n' "root:x:0:" "polkitd:x:996:" "qorok:x:4101:" "qorno:x:4102:" >"$ROOTFS/etc/group"
    # polkitd reads its rules as its own user, and only from a folder no one else may change.
    chown -R 996:996 "$ROOTFS/etc/polkit-1/rules.d"
    chmod 0700 "$ROOTFS/etc/polkit-1/rules.d"
    # The client machine's resolver: the LAN router's. ip netns exec would mount a namespace's
    # own file over it, which the tunnel's DNS could not replace, so the LAN has none of its own.
    echo "nameserver 10.50.0.1" >"$ROOTFS/etc/resolv.conf"
    install -D -m 0644 "$HERE/cases-tunnel.sh" "$ROOTFS/e2e/cases-tunnel.sh"
}

main() {
    rm -rf "$ROOTFS"
    mkdir -p "$ROOTFS"
    add_busybox
    add_programs
    add_unpacked_programs
    add_modules
    add_guest_files
    (cd "$ROOTFS" && find . -print0 | sort -z | cpio --null -o -H newc --quiet) |
        gzip -1 >"$OUT/initramfs.gz.tmp"
    mv "$OUT/initramfs.gz.tmp" "$OUT/initramfs.gz"
}

main
