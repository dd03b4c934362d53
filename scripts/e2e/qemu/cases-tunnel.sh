# What a full tunnel must hold on the routed LAN (routed-lan.sh), dialled by the client's own
# connect procedure with the host's real facilities: name resolution moves into the tunnel, IPv6
# cannot leave beside it, and SIGTERM or kill -9 followed by a new start give the host back
# exactly as it was before the dial. PPTP case by case; L2TP (kernel and userspace mode) in one
# case each that checks all of it on a single dial. Sourced by guest-lib.sh (busybox sh).
#
# Two resolvers answer every name under example.test, each with an address of its own, and log
# each query: the LAN's on its router, the tunnel's behind the VPN servers at an address that
# only the tunnel reaches (both servers hand it out with ms-dns).

TUNNEL_CASES="tunnel-dns tunnel-ipv6 tunnel-sigterm tunnel-kill9-restart tunnel-l2tp-kernel
tunnel-l2tp-userspace"
ALL_CASES="$ALL_CASES $TUNNEL_CASES"

LAN_RESOLVER=$LAN_GATEWAY
LAN_RESOLVER_ANSWER=10.1.1.1
TUNNEL_RESOLVER=10.97.0.53
TUNNEL_RESOLVER_ANSWER=10.2.2.2
LAN_DNS_LOG=/var/log/dns-lan.log
TUNNEL_DNS_LOG=/var/log/dns-tunnel.log
# What a case dials, PPTP unless it says otherwise (tunnel_use_l2tp): the back end's line, its
# server and the server's end of the tunnel. Both servers assign the tunnel's resolver.
TUNNEL_PROTOCOL=pptp
TUNNEL_LINE=guest-pptp
TUNNEL_SERVER=$SRV_OPTIONAL_ADDR
TUNNEL_PEER=$PPTP_OPTIONAL_SERVER_TUNNEL_ADDR

tunnel_use_l2tp() {
    l2tp_line_added || return 1
    TUNNEL_PROTOCOL=l2tp
    TUNNEL_LINE=$L2TP_LINE
    TUNNEL_SERVER=$SRV_ADDR
    TUNNEL_PEER=$L2TP_SERVER_TUNNEL_ADDR
}

# dnsmasq as a resolver for example.test on `address`, in namespace `ns`; $! is dnsmasq itself.
start_resolver() {
    local ns=$1 address=$2 answer=$3 log=$4
    # --user=root: the guest has no user nobody.
    setsid "$IP" netns exec "$ns" /usr/sbin/dnsmasq -k --user=root --group=root --no-resolv \
        --no-hosts --bind-interfaces --listen-address="$address" \
        --address=/example.test/"$answer" --address=/example.test/fd00:"${answer##*.}"::1 \
        --log-queries --log-facility="$log" --pid-file= >/dev/null 2>&1 &
}

# Once per guest: the resolvers keep running from case to case.
tunnel_setup() {
    [ -e /run/tunnel-setup ] && return 0
    [ -x /usr/sbin/dnsmasq ] && [ -x /usr/sbin/nft ] ||
        fail "the guest has no dnsmasq or nft" || return 1
    "$IP" -n srv addr add "$TUNNEL_RESOLVER/32" dev lo ||
        fail "no address for the tunnel's resolver" || return 1
    start_resolver "$RTR_NS" "$LAN_RESOLVER" "$LAN_RESOLVER_ANSWER" "$LAN_DNS_LOG"
    start_resolver srv "$TUNNEL_RESOLVER" "$TUNNEL_RESOLVER_ANSWER" "$TUNNEL_DNS_LOG"
    wait_until 10000 listening "$RTR_NS" "$LAN_RESOLVER:53" &&
        wait_until 10000 listening srv "$TUNNEL_RESOLVER:53" ||
        fail "the resolvers did not start" || return 1
    touch /run/tunnel-setup
}

# Looks `name` up from the LAN machine; prints the address the answer gave.
lan_lookup() {
    in_ns "$LAN_NS" nslookup "$1" 2>/dev/null | sed -n 's/^Address: *\(10\.[0-9.]*\)$/\1/p' |
        head -n 1
}

# How many A queries for `name` the resolver logging to `log` received.
queries_for() { grep -c "query\[A\] $2 " "$1" 2>/dev/null || true; }

# Everything the client may change on the LAN machine, in a form that diffs line by line. The
# dial layer's own up and down scripts, written at every start, stay by design.
lan_host_state() {
    echo "== ip -4 route"
    "$IP" -n "$LAN_NS" -4 route show
    echo "== ip -6 route"
    "$IP" -n "$LAN_NS" -6 route show
    echo "== ip rule"
    "$IP" -n "$LAN_NS" -4 rule show
    "$IP" -n "$LAN_NS" -6 rule show
    echo "== nft ruleset"
    in_ns "$LAN_NS" nft list ruleset
    echo "== /etc/resolv.conf"
    stat -c '%F %a' /etc/resolv.conf
    cat /etc/resolv.conf
    echo "== files under /run/qorclient"
    find /run/qorclient -type f 2>/dev/null | grep -v -E '/peers/qor-ip-(up|down)$' | sort
    echo "== dial processes"
    dial_processes | sort
}

dial_gone() {
    [ -z "$(dial_processes)" ] && [ -z "$("$IP" -n "$LAN_NS" -o link show type ppp)" ]
}

# The names of the dial's processes in the LAN namespace. One grep over every process: a program
# started per process costs seconds under emulation.
dial_processes() {
    local file
    for file in $(grep -l -x -E 'pppd|pppd\.real|pptp|xl2tpd' /proc/[0-9]*/comm 2>/dev/null); do
        file=${file%/comm}
        [ "$("$IP" netns identify "${file#/proc/}" 2>/dev/null)" = "$LAN_NS" ] && cat "$file/comm"
    done
}

# Logs in, chooses the line and connects from the LAN; the driver stays connected until a signal.
tunnel_connect() {
    mark connect
    : >"$DRIVER_LOG"
    printf '%s\n' demo123 | setsid "$IP" netns exec "$LAN_NS" "$DRIVER" test connect \
        --backend "$BACKEND_ADDR" --deployment /e2e/qor-deployment.ini --login demo \
        --password-stdin --area 中转加速 --line "$TUNNEL_LINE" --protocol "$TUNNEL_PROTOCOL" \
        >"$DRIVER_LOG" 2>&1 &
    DRIVER_PID=$!
    wait_until 30000 grep -q -E '^(LOGGED IN|LOGIN FAILED)' "$DRIVER_LOG"
    mark login
    wait_until 40000 grep -q -E '^(CONNECTED|FAILED|NOT DECIDED|LOGIN FAILED)' "$DRIVER_LOG" &&
        grep -q '^CONNECTED' "$DRIVER_LOG" ||
        fail "never connected: $(grep -E '^(STATUS|MESSAGE|FAILED)' "$DRIVER_LOG" | tail -n 2 | tr '\n' ' ')" ||
        return 1
    DIAL_MS=$(sed -n 's/^CONNECTED dial=\([0-9]*\)ms/\1/p' "$DRIVER_LOG")
    mark connected
}

# SIGTERM to the driver: it disconnects and closes as the window does. Sets CODE.
tunnel_terminate() {
    mark sigterm
    kill -TERM "$DRIVER_PID" 2>/dev/null
    wait_until 20000 driver_gone || fail "the client did not end within 20 s of SIGTERM" ||
        return 1
    collect_driver_status
    DRIVER_PID=""
    mark ended
}

# Waits for the LAN machine to look as `before` again (pppd ends on its own time after a signal);
# on failure the case's details carry the difference.
same_state_as() {
    local before=$1 what=$2 after
    echo "$before" >/run/state-before
    # Once the dial's processes and interface are gone nothing changes any more: stop waiting.
    # Gone is seen before the state is taken, so that the state compared is the final one.
    wait_until 10000 sh -c ". /e2e/guest-lib.sh; gone=false; dial_gone && gone=true;
        lan_host_state >/run/state-after 2>&1; cmp -s /run/state-before /run/state-after || \$gone"
    cmp -s /run/state-before /run/state-after && return 0
    fail "$what: $(diff /run/state-before /run/state-after | grep '^[-+][^-+]' | tr '\n' ';')"
}

MARKS=""
mark() { MARKS="$MARKS $1=$(($(now_ms) - CASE_START))"; }

# Runs a case's body on a fresh routed LAN and cleans what a failing body left, so the next
# case starts from the same host.
tunnel_case() {
    local verdict=0
    [ "$CLIENT_KIND" = driver ] && [ -x /usr/bin/qor-backend ] || {
        DETAILS="skipped: needs the client's connect procedure and the back end"
        return 0
    }
    CLIENT_NS=$LAN_NS
    CASE_START=$(now_ms)
    tunnel_setup || return 1
    mark setup
    "$@" || verdict=$?
    if [ -n "$DRIVER_PID" ]; then
        kill -KILL "$DRIVER_PID" 2>/dev/null
        DRIVER_PID=""
    fi
    # Only after a failure can anything be left; a start of the client puts back what its
    # journal names, and the server's route is taken away by hand in case the journal missed it.
    if [ "$verdict" != 0 ]; then
        in_ns "$LAN_NS" "$DRIVER" test restore >/dev/null 2>&1
        "$IP" -n "$LAN_NS" route del "$TUNNEL_SERVER/32" 2>/dev/null
    fi
    DETAILS="$DETAILS (guest time $(($(now_ms) - CASE_START))ms:$MARKS)"
    return "$verdict"
}

# Positive control before a dial: only the tunnel reaches its resolver, the LAN's answers.
dns_before_dial() {
    local answer
    ! "$IP" -n "$RTR_NS" route get "$TUNNEL_RESOLVER" >/dev/null 2>&1 ||
        fail "the LAN's router has a route to the tunnel's resolver" || return 1
    answer=$(lan_lookup before.example.test)
    [ "$answer" = "$LAN_RESOLVER_ANSWER" ] && [ "$(queries_for "$LAN_DNS_LOG" before.example.test)" -ge 1 ] ||
        fail "before the dial the LAN's resolver did not answer (got '$answer')" || return 1
}

# While connected a lookup is answered by the tunnel's resolver, and the LAN's never sees it.
# Each dial asks a name of its own, so the logs of earlier cases count for nothing.
dns_through_tunnel() {
    local name="during-$TUNNEL_PROTOCOL-$(now_ms).example.test" answer lan_before
    lan_before=$(queries_for "$LAN_DNS_LOG" "$name")
    answer=$(lan_lookup "$name")
    [ "$answer" = "$TUNNEL_RESOLVER_ANSWER" ] ||
        fail "connected, but the lookup was answered with '$answer', not by the tunnel's resolver; resolv.conf: $(tr '\n' ';' </etc/resolv.conf)" ||
        return 1
    wait_until 3000 sh -c "[ \$(grep -c 'query\[A\] $name ' $TUNNEL_DNS_LOG) -ge 1 ]" ||
        fail "the tunnel's resolver logged no query" || return 1
    [ "$(queries_for "$LAN_DNS_LOG" "$name")" = "$lan_before" ] ||
        fail "the LAN's resolver saw the lookup made while connected" || return 1
}

tunnel_dns_body() {
    local answer
    cp -p /etc/resolv.conf /run/resolv.conf-before
    dns_before_dial || return 1
    tunnel_connect || return 1
    dns_through_tunnel || return 1
    tunnel_terminate || return 1
    cmp -s /etc/resolv.conf /run/resolv.conf-before ||
        fail "resolv.conf after the hang-up differs: $(tr '\n' ';' </etc/resolv.conf)" || return 1
    answer=$(lan_lookup after.example.test)
    [ "$answer" = "$LAN_RESOLVER_ANSWER" ] && [ "$(queries_for "$LAN_DNS_LOG" after.example.test)" -ge 1 ] ||
        fail "after the hang-up the LAN's resolver did not answer (got '$answer')" || return 1
    DETAILS="while connected the tunnel's resolver answered and the LAN's saw nothing; resolv.conf back byte for byte, LAN resolver answers again"
}

ipv6_before_dial() {
    in_ns "$LAN_NS" ping6 -c 1 -W 3 "$LAN_GATEWAY6" >/dev/null 2>&1 ||
        fail "positive control: IPv6 to $LAN_GATEWAY6 did not answer before the dial" || return 1
}

# While connected IPv6 cannot leave beside the tunnel, and IPv4 through it answers.
ipv6_blocked_ipv4_through() {
    ! in_ns "$LAN_NS" ping6 -c 1 -W 2 "$LAN_GATEWAY6" >/dev/null 2>&1 ||
        fail "connected, but IPv6 to $LAN_GATEWAY6 still answers beside the tunnel" || return 1
    in_ns "$LAN_NS" ping -c 1 -W 5 "$TUNNEL_PEER" >/dev/null 2>&1 ||
        fail "connected, but IPv4 through the tunnel to $TUNNEL_PEER did not answer" || return 1
}

tunnel_ipv6_body() {
    local ruleset
    ruleset=$(in_ns "$LAN_NS" nft list ruleset)
    ipv6_before_dial || return 1
    tunnel_connect || return 1
    ipv6_blocked_ipv4_through || return 1
    tunnel_terminate || return 1
    wait_until 5000 sh -c ". /e2e/guest-lib.sh; in_ns $LAN_NS ping6 -c 1 -W 1 $LAN_GATEWAY6 >/dev/null 2>&1" ||
        fail "after the hang-up IPv6 to $LAN_GATEWAY6 does not answer" || return 1
    [ "$(in_ns "$LAN_NS" nft list ruleset)" = "$ruleset" ] ||
        fail "the nft ruleset after the hang-up differs: $(in_ns "$LAN_NS" nft list ruleset | tr '\n' ' ')" ||
        return 1
    DETAILS="IPv6 answered before, was blocked while connected (IPv4 through the tunnel answered), answers after; nft ruleset as before"
}

# What a connection changed, so that a case that compares can show it compared something.
connected_changes() {
    local changes=""
    in_ns "$LAN_NS" nft list tables | grep -q qorclient && changes="${changes}nft table, "
    grep -q "$TUNNEL_RESOLVER" /etc/resolv.conf && changes="${changes}resolv.conf, "
    [ "$(lan_route_device "$PUBLIC_ADDR")" = "$(client_ppp_interface)" ] &&
        changes="${changes}default route, "
    [ -n "$(ls /run/qorclient/journal 2>/dev/null)" ] && changes="${changes}journal, "
    echo "${changes%, }"
}

tunnel_sigterm_body() {
    local before changed
    before=$(lan_host_state 2>&1)
    tunnel_connect || return 1
    changed=$(connected_changes)
    tunnel_terminate || return 1
    grep -q '^IDLE' "$DRIVER_LOG" || fail "SIGTERM did not disconnect to idle" || return 1
    same_state_as "$before" "after SIGTERM (exit $CODE) the host differs" || return 1
    DETAILS="connected ($changed changed), SIGTERM: exit $CODE, routes, rules, nft, resolv.conf, /run/qorclient and dial processes as before"
}

# kill -9 of the connected client, then a new start that puts back what its journal names.
kill9_and_restore() {
    local restored
    kill -KILL "$DRIVER_PID"
    wait_until 5000 driver_gone || fail "the client outlived kill -9" || return 1
    collect_driver_status
    DRIVER_PID=""
    mark killed
    restored=$(in_ns "$LAN_NS" "$DRIVER" test restore 2>&1 | tr '\n' ' ')
    mark restored
    case "$restored" in
        *"RESTORED pending=0"*) ;;
        *) fail "the new start could not undo everything: $restored" || return 1 ;;
    esac
}

tunnel_kill9_restart_body() {
    local before changed
    before=$(lan_host_state 2>&1)
    tunnel_connect || return 1
    changed=$(connected_changes)
    kill9_and_restore || return 1
    same_state_as "$before" "after kill -9 and a new start the host differs" || return 1
    DETAILS="connected ($changed changed), kill -9, a new start put back routes, rules, nft, resolv.conf, /run/qorclient and ended the dial"
}

case_tunnel_dns() { tunnel_case tunnel_dns_body; }
case_tunnel_ipv6() { tunnel_case tunnel_ipv6_body; }
case_tunnel_sigterm() { tunnel_case tunnel_sigterm_body; }
case_tunnel_kill9_restart() { tunnel_case tunnel_kill9_restart_body; }

# One L2TP dial holds everything the PPTP cases check one by one: positive controls before,
# the public address via the tunnel, DNS through it and IPv6 blocked while connected, and the
# host as before after `end` (SIGTERM, or kill -9 and a new start).
tunnel_l2tp_body() {
    local end=$1 before changed public
    tunnel_use_l2tp || return 1
    before=$(lan_host_state 2>&1)
    dns_before_dial && ipv6_before_dial || return 1
    mark controls
    tunnel_connect || return 1
    changed=$(connected_changes)
    public=$(lan_route_device "$PUBLIC_ADDR")
    [ "$public" = "$(client_ppp_interface)" ] ||
        fail "connected, but $PUBLIC_ADDR goes through '$public', not the tunnel" || return 1
    dns_through_tunnel && ipv6_blocked_ipv4_through || return 1
    mark checks
    case "$end" in
        sigterm)
            tunnel_terminate || return 1
            grep -q '^IDLE' "$DRIVER_LOG" || fail "SIGTERM did not disconnect to idle" || return 1
            same_state_as "$before" "after SIGTERM (exit $CODE) the host differs" || return 1
            ;;
        kill9)
            kill9_and_restore || return 1
            same_state_as "$before" "after kill -9 and a new start the host differs" || return 1
            ;;
    esac
    mark same
    DETAILS="connected on $public ($changed changed): $PUBLIC_ADDR via the tunnel, the tunnel's resolver answered and the LAN's saw nothing, IPv6 blocked and IPv4 through the tunnel answered; after $end the host is as before"
}

case_tunnel_l2tp_kernel() { tunnel_case tunnel_l2tp_body sigterm; }

# The LNS without kernel mode leaves the kernel's L2TP module unused, so both ends run the
# protocol in xl2tpd; kernel mode comes back for the cases after this one.
case_tunnel_l2tp_userspace() {
    local verdict=0 started restarts
    started=$(now_ms)
    restart_lns_without_kernel_mode || fail "$SETUP_ERROR" || return 1
    restarts=$(($(now_ms) - started))
    tunnel_case tunnel_l2tp_body kill9 || verdict=1
    started=$(now_ms)
    restart_lns_with_kernel_mode || fail "$SETUP_ERROR" || return 1
    restarts=$((restarts + $(now_ms) - started))
    DETAILS="$DETAILS; the LNS's two restarts ${restarts}ms"
    return "$verdict"
}
