# The client as a user runs it: not root. `qorctl test connect --service helper` runs as an
# unprivileged user and reaches pppd and the routing table only through qor-helperd on the
# guest's system bus, which asks polkit about every call. The bus, polkitd and the helper start
# with the first of these cases and stay for the others, as on a desktop. The helper runs in the
# routed LAN's namespace (it dials and changes routes there), and so does the user's client.

HELPERD=/usr/libexec/qor-helperd
HELPER_LOG=/var/log/helperd.log
# Users of the guest's /etc/passwd: polkit allows qorok the helper's actions, refuses qorno.
ALLOWED_UID=4101
REFUSED_UID=4102
# A network on the LAN's side of the tunnel: the router's link towards the servers.
LAN_SIDE_NET=10.98.0.0/24
LAN_SIDE_HOST=$RTR_UPLINK_ADDR
ROUTE_SET_NAME=局域网侧
ROUTE_SETS_FILE=/run/qor-e2e/route-sets.ini

HELPER_CASES="helper-pptp helper-l2tp helper-client-killed helper-refused route-set"
ALL_CASES="$ALL_CASES $HELPER_CASES"

# A tree without the driver or the helper has nothing to run these cases with.
helper_missing() {
    [ "$CLIENT_KIND" = driver ] && [ -x "$HELPERD" ] && [ -x /usr/bin/qor-backend ] && return 1
    DETAILS="skipped: this build has no qorctl, qor-helperd or back end"
}

on_system_bus() {
    /usr/bin/dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# The system bus, polkitd and qor-helperd, each started once. Without a service manager the bus
# cannot start the helper on demand, so it is started as root beside the bus.
helper_services_up() {
    on_system_bus net.qorclient.Helper1 && return 0
    mkdir -p /run/dbus /run/qor-e2e
    if ! [ -S /run/dbus/system_bus_socket ]; then
        /usr/bin/dbus-daemon --config-file=/etc/dbus-1/system.conf --fork \
            >/var/log/dbus.log 2>&1 || fail "the system bus did not start" || return 1
    fi
    wait_until 20000 on_system_bus org.freedesktop.DBus ||
        fail "the system bus does not answer" || return 1
    if ! on_system_bus org.freedesktop.PolicyKit1; then
        # It drops to its own user by itself.
        setsid /usr/lib/polkit-1/polkitd --no-debug >/var/log/polkitd.log 2>&1 &
        wait_until 20000 on_system_bus org.freedesktop.PolicyKit1 ||
            fail "polkitd did not take its name: $(tail -n 3 /var/log/polkitd.log)" || return 1
    fi
    setsid "$IP" netns exec "$LAN_NS" "$HELPERD" >>"$HELPER_LOG" 2>&1 &
    wait_until 20000 on_system_bus net.qorclient.Helper1 ||
        fail "qor-helperd did not take its name: $(tail -n 3 "$HELPER_LOG")" || return 1
    l2tp_line_added
}

# The user's client in the LAN machine: logs in, connects `line` and stays until SIGTERM.
helper_client_start() {
    local uid=$1 protocol=$2 line=$3
    shift 3
    : >"$DRIVER_LOG"
    # The password travels on a pipe; setpriv by its path, busybox's applet knows no --reuid.
    printf '%s\n' demo123 | setsid "$IP" netns exec "$LAN_NS" /usr/bin/setpriv --reuid="$uid" \
        --regid="$uid" --clear-groups "$DRIVER" test connect --service helper \
        --backend "$BACKEND_ADDR" --deployment /e2e/qor-deployment.ini --login demo \
        --password-stdin --area 中转加速 --line "$line" --protocol "$protocol" "$@" \
        >"$DRIVER_LOG" 2>&1 &
    DRIVER_PID=$!
}

helper_client_decided() { grep -qE '^(CONNECTED|FAILED|NOT DECIDED|LOGIN FAILED)' "$DRIVER_LOG"; }

helper_client_connected() {
    wait_until 60000 helper_client_decided || fail "the client never decided" || return 1
    grep -q '^CONNECTED' "$DRIVER_LOG" ||
        fail "not connected: $(grep -E '^(MESSAGE|STATUS|FAILED|LOGIN)' "$DRIVER_LOG" | tail -n 3 | tr '\n' '|')" ||
        return 1
    DIAL_MS=$(sed -n 's/^CONNECTED dial=\([0-9]*\)ms/\1/p' "$DRIVER_LOG")
    PPP_IF=$(client_ppp_interface)
}

# Guest time of each step of a case, for its line.
phase() {
    PHASES="$PHASES $1=$(($(now_ms) - PHASE_AT))ms"
    PHASE_AT=$(now_ms)
}
PHASES=""
PHASE_AT=0

uid_of() { awk '/^Uid:/ {print $2}' "/proc/$1/status" 2>/dev/null; }

# The client holds the user's uid; the pppd it dialled is the helper's, as root.
runs_as_user_and_helper_dials() {
    local client_uid pppd_pid pppd_uid
    client_uid=$(uid_of "$DRIVER_PID")
    [ "$client_uid" = "$ALLOWED_UID" ] ||
        fail "the client runs as uid '$client_uid', not $ALLOWED_UID" || return 1
    for pppd_pid in $(pidof pppd.real); do
        grep -q /run/qorclient/peers "/proc/$pppd_pid/cmdline" 2>/dev/null && break
        pppd_pid=""
    done
    pppd_uid=$(uid_of "$pppd_pid")
    [ -n "$pppd_pid" ] && [ "$pppd_uid" = 0 ] ||
        fail "no pppd of the helper's (pid '$pppd_pid' uid '$pppd_uid')" || return 1
}

# Disconnects as the user's quit does (SIGTERM) and expects the window idle, nothing left and
# the LAN machine's routes as `before`.
helper_quit_clean() {
    local before=$1 status left after
    kill -TERM "$DRIVER_PID"
    wait_until 20000 driver_gone || kill -KILL "$DRIVER_PID"
    wait "$DRIVER_PID" 2>/dev/null
    status=$?
    DRIVER_PID=""
    grep -q '^IDLE' "$DRIVER_LOG" || fail "not idle after the quit (exit $status)" || return 1
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after the quit left: $left" || return 1
    after=$(lan_routes)
    [ "$before" = "$after" ] ||
        fail "routes after the quit differ: $(echo "$before" | tr '\n' ';') became $(echo "$after" | tr '\n' ';')" ||
        return 1
}

helper_dial_case() {
    local protocol=$1 line=$2 tunnel_peer=$3 started before public
    helper_missing && return 0
    started=$(now_ms)
    PHASE_AT=$started
    CLIENT_NS=$LAN_NS
    helper_services_up || return 1
    phase bus
    before=$(lan_routes)
    helper_client_start "$ALLOWED_UID" "$protocol" "$line"
    helper_client_connected || return 1
    phase connect
    grep -q '^LOGGED IN' "$DRIVER_LOG" || fail "connected without a login" || return 1
    runs_as_user_and_helper_dials || return 1
    public=$(lan_route_device "$PUBLIC_ADDR")
    [ "$public" = "$PPP_IF" ] ||
        fail "connected, but $PUBLIC_ADDR goes through '$public', not $PPP_IF" || return 1
    in_ns "$LAN_NS" ping -c 1 -w 8 "$tunnel_peer" >/dev/null 2>&1 ||
        fail "no answer from $tunnel_peer through $PPP_IF" || return 1
    phase checks
    helper_quit_clean "$before" || return 1
    phase quit
    DETAILS="uid $ALLOWED_UID logged in and dialled through the helper (pppd as root) on $PPP_IF, ping answered, idle after the quit, nothing left, routes as before; guest $(($(now_ms) - started))ms:$PHASES"
}

case_helper_pptp() {
    helper_dial_case pptp guest-pptp "$PPTP_OPTIONAL_SERVER_TUNNEL_ADDR"
}

case_helper_l2tp() {
    helper_dial_case l2tp "$L2TP_LINE" "$L2TP_SERVER_TUNNEL_ADDR"
}

# The resolver file and the IPv6 guard's ruleset of the LAN machine, which the helper changes for
# a connected user and must put back when that user's client is gone.
lan_dns_and_guard() {
    cat /etc/resolv.conf
    echo "== nft"
    in_ns "$LAN_NS" /usr/sbin/nft list ruleset 2>&1
}

# A client that is killed cannot hang up: the helper sees it leave the bus and does it.
case_helper_client_killed() {
    local started before after killed hung_up left dns_before dns_after
    helper_missing && return 0
    started=$(now_ms)
    PHASE_AT=$started
    CLIENT_NS=$LAN_NS
    helper_services_up || return 1
    phase bus
    before=$(lan_routes)
    dns_before=$(lan_dns_and_guard)
    helper_client_start "$ALLOWED_UID" pptp guest-pptp
    helper_client_connected || return 1
    phase connect
    # The server hands out the tunnel's resolver: the helper puts it in place and raises the
    # guard for the user's tunnel.
    wait_until 10000 sh -c "grep -q '^nameserver $TUNNEL_RESOLVER' /etc/resolv.conf" ||
        fail "the helper never moved name resolution into the tunnel" || return 1
    killed=$(now_ms)
    kill -KILL "$DRIVER_PID"
    wait "$DRIVER_PID" 2>/dev/null
    DRIVER_PID=""
    wait_until 20000 sh -c "[ -z \"\$(/usr/bin/ip -n $LAN_NS -o link show type ppp)\" ]" ||
        fail "the connection stayed up after the client was killed" || return 1
    hung_up=$(($(now_ms) - killed))
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after the client was killed left: $left" || return 1
    after=$(lan_routes)
    [ "$before" = "$after" ] ||
        fail "routes after the kill differ: $(echo "$before" | tr '\n' ';') became $(echo "$after" | tr '\n' ';')" ||
        return 1
    dns_after=$(lan_dns_and_guard)
    [ "$dns_before" = "$dns_after" ] ||
        fail "resolver or IPv6 guard after the kill differ: $(echo "$dns_before" | tr '\n' ';') became $(echo "$dns_after" | tr '\n' ';')" ||
        return 1
    phase kill
    DETAILS="client killed with SIGKILL while connected on $PPP_IF (resolver moved into the tunnel by the helper): the helper hung up, link gone after ${hung_up}ms, nothing left, routes, resolver and nft ruleset as before; guest $(($(now_ms) - started))ms:$PHASES"
}

# polkit refuses the user: the helper answers the first call that needs the right with the
# dial-up code for it (5) and its reason. That call is the entry's write, for which the window
# shows its connection help message; the driver prints the service's code and text.
case_helper_refused() {
    local started status refusal shown left
    helper_missing && return 0
    started=$(now_ms)
    PHASE_AT=$started
    CLIENT_NS=$LAN_NS
    helper_services_up || return 1
    phase bus
    helper_client_start "$REFUSED_UID" pptp guest-pptp
    wait_until 60000 helper_client_decided || fail "the client never decided" || return 1
    wait "$DRIVER_PID" 2>/dev/null
    status=$?
    DRIVER_PID=""
    [ "$status" = 4 ] && grep -q '^FAILED' "$DRIVER_LOG" ||
        fail "expected the connection refused, exit $status" || return 1
    refusal=$(grep '^DIALUP ' "$DRIVER_LOG" | head -n 1 | cut -d' ' -f2-)
    case "$refusal" in
        *" 5 Access denied: this user may not connect"*) ;;
        *) fail "no code 5 with the helper's text: \"$refusal\"" || return 1 ;;
    esac
    shown=$(grep '^MESSAGE ' "$DRIVER_LOG" | head -n 1 | cut -d' ' -f2-)
    [ -n "$shown" ] || fail "the window showed no message" || return 1
    left=$(client_leftovers)
    [ -z "$left" ] || fail "a refused user's connect left: $left" || return 1
    DETAILS="uid $REFUSED_UID refused: $refusal; the window showed \"$shown\", nothing dialled; guest $(($(now_ms) - started))ms:$PHASES"
}

# A route set with one network on the LAN's side: while connected through the helper that
# network stays on the LAN gateway and everything else goes through the tunnel.
case_route_set() {
    local started before route public
    helper_missing && return 0
    started=$(now_ms)
    PHASE_AT=$started
    CLIENT_NS=$LAN_NS
    helper_services_up || return 1
    phase bus
    mkdir -p "${ROUTE_SETS_FILE%/*}"
    printf '; one network that stays on the LAN\n[%s]\nuplink=%s|255.255.255.0\n' \
        "$ROUTE_SET_NAME" "${LAN_SIDE_NET%/*}" >"$ROUTE_SETS_FILE"
    chmod 0644 "$ROUTE_SETS_FILE"
    before=$(lan_routes)
    helper_client_start "$ALLOWED_UID" pptp guest-pptp --route-sets "$ROUTE_SETS_FILE" \
        --route-set "$ROUTE_SET_NAME"
    helper_client_connected || return 1
    phase connect
    route=$("$IP" -n "$LAN_NS" route get "$LAN_SIDE_HOST" | head -n 1)
    case "$route" in
        *" via $LAN_GATEWAY dev lan0 "*) ;;
        *) fail "connected, but $LAN_SIDE_HOST is routed \"$route\", not via $LAN_GATEWAY dev lan0" || return 1 ;;
    esac
    in_ns "$LAN_NS" ping -c 1 -w 6 "$LAN_SIDE_HOST" >/dev/null 2>&1 ||
        fail "no answer from $LAN_SIDE_HOST on the LAN side" || return 1
    public=$(lan_route_device "$PUBLIC_ADDR")
    [ "$public" = "$PPP_IF" ] ||
        fail "connected, but $PUBLIC_ADDR goes through '$public', not $PPP_IF" || return 1
    phase checks
    helper_quit_clean "$before" || return 1
    phase quit
    DETAILS="set $ROUTE_SET_NAME ($LAN_SIDE_NET): \"$route\" and ping answered from the LAN side, $PUBLIC_ADDR via $PPP_IF; after the quit the routes are as before; guest $(($(now_ms) - started))ms:$PHASES"
}
