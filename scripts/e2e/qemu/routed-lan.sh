# A client side as a desktop has it, sourced after guest-lib.sh (busybox sh): the namespace
# "lan" is a machine on a home network whose default route goes through the router namespace
# "rtr"; the servers of "srv" are beyond that router, off the client's link. The servers keep
# their addresses, so the same pptpd and LNS serve both the direct and the routed client.
#
#   lan  lan0 10.50.0.2/24 --- rtr0 10.50.0.1/24  rtr  rtr1 10.98.0.254/24 --- srv1 10.98.0.1/24  srv
#        default via 10.50.0.1                    forwards; 10.99.0.0/24 via 10.98.0.1
#        fd00:50::2/64, default via fd00:50::1 --- fd00:50::1/64 (the LAN has IPv6; the VPN has not)

LAN_NS=lan
RTR_NS=rtr
LAN_ADDR=10.50.0.2
LAN_GATEWAY=10.50.0.1
LAN_ADDR6=fd00:50::2
LAN_GATEWAY6=fd00:50::1
RTR_UPLINK_ADDR=10.98.0.254
SRV_UPLINK_ADDR=10.98.0.1
# An address beyond every network of the guest: where "the Internet" is routed.
PUBLIC_ADDR=192.0.2.7

ROUTED_CASES="routed-pptp routed-l2tp-kernel routed-l2tp-userspace routed-l2tp-system-xl2tpd"
ALL_CASES="$ALL_CASES $ROUTED_CASES"

setup_routed_lan() {
    "$IP" netns add "$LAN_NS" && "$IP" netns add "$RTR_NS" &&
        "$IP" link add lan0 type veth peer name rtr0 &&
        "$IP" link set lan0 netns "$LAN_NS" && "$IP" link set rtr0 netns "$RTR_NS" &&
        "$IP" link add rtr1 type veth peer name srv1 &&
        "$IP" link set rtr1 netns "$RTR_NS" && "$IP" link set srv1 netns srv &&
        "$IP" -n "$LAN_NS" addr add "$LAN_ADDR/24" dev lan0 &&
        "$IP" -n "$RTR_NS" addr add "$LAN_GATEWAY/24" dev rtr0 &&
        "$IP" -n "$RTR_NS" addr add "$RTR_UPLINK_ADDR/24" dev rtr1 &&
        "$IP" -n srv addr add "$SRV_UPLINK_ADDR/24" dev srv1 &&
        "$IP" -n "$LAN_NS" link set lo up && "$IP" -n "$LAN_NS" link set lan0 up &&
        "$IP" -n "$RTR_NS" link set lo up && "$IP" -n "$RTR_NS" link set rtr0 up &&
        "$IP" -n "$RTR_NS" link set rtr1 up && "$IP" -n srv link set srv1 up &&
        "$IP" -n "$LAN_NS" route add default via "$LAN_GATEWAY" dev lan0 &&
        "$IP" -n "$LAN_NS" addr add "$LAN_ADDR6/64" dev lan0 nodad &&
        "$IP" -n "$RTR_NS" addr add "$LAN_GATEWAY6/64" dev rtr0 nodad &&
        "$IP" -n "$LAN_NS" -6 route add default via "$LAN_GATEWAY6" dev lan0 &&
        "$IP" -n "$RTR_NS" route add "${SRV_ADDR%.*}.0/24" via "$SRV_UPLINK_ADDR" dev rtr1 &&
        # The servers answer from the address the client called, not from the router's link.
        "$IP" -n srv route add "${LAN_ADDR%.*}.0/24" via "$RTR_UPLINK_ADDR" dev srv1 \
            src "$SRV_ADDR" &&
        "$IP" netns exec "$RTR_NS" sh -c 'echo 1 >/proc/sys/net/ipv4/ip_forward' || {
        SETUP_ERROR="the routed LAN could not be built"
        return 1
    }
}

# What a case compares before and after: the LAN machine's routes.
lan_routes() { "$IP" -n "$LAN_NS" route show | sort; }

# The device `ip route get` names for `address` from the LAN machine.
lan_route_device() {
    "$IP" -n "$LAN_NS" route get "$1" 2>/dev/null | sed -n 's/.* dev \([^ ]*\).*/\1/p' | head -n 1
}

# Ends every LAN-side process a failed routed case may have left, and the routes they left.
reset_lan_side() {
    local pid
    for pid in $(pids_in_ns "$LAN_NS" pppd pppd.real pptp xl2tpd ping qorctl); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    "$IP" -n "$LAN_NS" route del "$SRV_ADDR/32" 2>/dev/null || true
    "$IP" -n "$LAN_NS" route replace default via "$LAN_GATEWAY" dev lan0 2>/dev/null || true
    wait_until 10000 sh -c "[ -z \"\$(/usr/bin/ip -n $LAN_NS -o link show type ppp)\" ]" || true
}
