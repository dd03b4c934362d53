# Dials from the routed LAN (routed-lan.sh) to the server beyond its router, as a desktop
# dials: the tunnel becomes the default route, so the server must stay reachable outside it,
# and the hang-up must give the host its routes back exactly.

SYSTEM_XL2TPD_PID=""
# A check a case adds while the dial is up; it may set CONNECTED_DETAILS.
WHILE_CONNECTED=true
CONNECTED_DETAILS=""

routed_dial_case() {
    local protocol=$1 variant=$2 tunnel_peer=$3 before after public server_dev host_routes
    [ "$CLIENT_KIND" = driver ] || {
        DETAILS="skipped: dials through the client's dial-up layer, which this build lacks"
        return 0
    }
    CLIENT_NS=$LAN_NS
    before=$(lan_routes)
    [ "$(lan_route_device "$PUBLIC_ADDR")" = lan0 ] ||
        fail "before the dial $PUBLIC_ADDR is not routed through lan0: $before" || return 1
    connect_or_fail "$protocol" "$variant" "$SRV_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" || return 1
    public=$(lan_route_device "$PUBLIC_ADDR")
    server_dev=$(lan_route_device "$SRV_ADDR")
    host_routes=$("$IP" -n "$LAN_NS" route show "$SRV_ADDR/32" | tr '\n' ';')
    [ "$public" = "$PPP_IF" ] ||
        fail "connected, but $PUBLIC_ADDR goes through '$public', not $PPP_IF" || return 1
    [ "$server_dev" = lan0 ] ||
        fail "the server itself is routed through '$server_dev' while connected" || return 1
    # Traffic through the tunnel proves that the tunnel's own packets still reach the server.
    in_ns "$LAN_NS" ping -c 3 -w 8 "$tunnel_peer" >/dev/null 2>&1 ||
        fail "no answer from $tunnel_peer through $PPP_IF" || return 1
    "$WHILE_CONNECTED" || return 1
    hang_up_clean || return 1
    after=$(lan_routes)
    [ "$before" = "$after" ] ||
        fail "routes after the hang-up differ: $(echo "$before" | tr '\n' ';') became $(echo "$after" | tr '\n' ';')" ||
        return 1
    DETAILS="$CONNECTED_DETAILS$PUBLIC_ADDR via $PPP_IF, server kept on lan0 by \"$host_routes\", ping answered, routes after hang-up as before"
}

# Debian's xl2tpd service, enabled on install, holds UDP 1701 on every address of the machine.
# Its copy has a name of its own, so that the check for what a dial left does not count it.
start_system_xl2tpd() {
    mkdir -p /run/xl2tpd-system
    cp /usr/sbin/xl2tpd /run/xl2tpd-system/sys-xl2tpd
    printf '[global]\nport = 1701\n' >/run/xl2tpd-system/xl2tpd.conf
    setsid "$IP" netns exec "$LAN_NS" /run/xl2tpd-system/sys-xl2tpd -D -c /run/xl2tpd-system/xl2tpd.conf \
        -p /run/xl2tpd-system/pid -C /run/xl2tpd-system/control >/var/log/xl2tpd-system.log 2>&1 &
    SYSTEM_XL2TPD_PID=$!
    wait_until 10000 listening "$LAN_NS" ":1701"
}

stop_system_xl2tpd() {
    [ -n "$SYSTEM_XL2TPD_PID" ] || return 0
    kill -TERM "$SYSTEM_XL2TPD_PID" 2>/dev/null
    wait_until 5000 sh -c "! kill -0 $SYSTEM_XL2TPD_PID 2>/dev/null" ||
        kill -KILL "$SYSTEM_XL2TPD_PID" 2>/dev/null
    SYSTEM_XL2TPD_PID=""
}

case_routed_pptp() {
    routed_dial_case pptp strong "$PPTP_SERVER_TUNNEL_ADDR"
}

case_routed_l2tp_kernel() {
    routed_dial_case l2tp-kernel optional "$L2TP_SERVER_TUNNEL_ADDR"
}

case_routed_l2tp_userspace() {
    local verdict=0
    restart_lns_without_kernel_mode || fail "$SETUP_ERROR" || return 1
    routed_dial_case l2tp-userspace optional "$L2TP_SERVER_TUNNEL_ADDR" || verdict=1
    restart_lns_with_kernel_mode || fail "$SETUP_ERROR" || return 1
    return "$verdict"
}

# The dial's own xl2tpd must not share the system's port: two daemons on one port both bind it
# and only one of them gets the datagrams.
own_l2tp_port() {
    local port
    port=$(sed -n 's/^port = //p' "$PHONEBOOK"/*.l2tp.conf 2>/dev/null | head -n 1)
    [ -n "$port" ] && [ "$port" != 1701 ] ||
        fail "the dial's xl2tpd uses port '${port:-1701}' beside the system's" || return 1
    listening "$LAN_NS" ":1701" || fail "the system's xl2tpd no longer holds 1701" || return 1
    CONNECTED_DETAILS="own xl2tpd on port $port, "
}

case_routed_l2tp_system_xl2tpd() {
    local verdict=0 details
    start_system_xl2tpd || fail "the system's xl2tpd did not start" || return 1
    WHILE_CONNECTED=own_l2tp_port
    routed_dial_case l2tp-kernel optional "$L2TP_SERVER_TUNNEL_ADDR" || verdict=1
    details=$DETAILS
    kill -0 "$SYSTEM_XL2TPD_PID" 2>/dev/null ||
        { [ "$verdict" = 1 ] || DETAILS="the system's xl2tpd ended during the dial"; verdict=1; }
    stop_system_xl2tpd
    [ "$verdict" = 0 ] && DETAILS="beside a system xl2tpd on 1701: $details"
    return "$verdict"
}
