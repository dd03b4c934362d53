# The client side dialled with pppd, pptp and xl2tpd directly, the way a peer file of the client
# would drive them. Sourced by a case; the same functions exist for the client's own driver.
#
#   client_dial PROTOCOL VARIANT SERVER USER PASSWORD   pptp|l2tp-kernel|l2tp-userspace,
#                                                       strong|optional
#   client_wait WATCHDOG_MS     sets STATE (connected|error|watchdog), CODE, DIAL_MS, PPP_IF
#   client_hang_up              sets CODE to how the link ended
#   client_wait_drop LIMIT_MS   true once the client noticed that the link is gone; sets CODE
#   client_wait_redialled MS    true once a dropped dial is connected again (REDIALS=1 asked)
#   client_counters             sets RX and TX, the byte counters of the connection
#   client_leftovers            prints what a finished dial left behind (nothing when clean)

CLIENT_KIND=pppd
# pppd's exit status when the peer refused our credentials.
AUTH_FAILURE_CODE=19
PEER=qor-e2e
PEER_FILE=/etc/ppp/peers/$PEER
PPPD_LOG=/var/log/cli-pppd.log
LAC_CONF=/run/xl2tpd-cli.conf
LAC_CONTROL=/run/xl2tpd-cli.control
CLIENT_PID=""
XL2TPD_PID=""
DIAL_START=0

write_secrets() {
    # Quoted so that pppd takes the whole word, as a client must write them.
    echo "\"$1\" * \"$2\" *" >>/etc/ppp/chap-secrets
    echo "\"$1\" * \"$2\" *" >>/etc/ppp/pap-secrets
}

write_peer_file() {
    local protocol=$1 variant=$2 server=$3 user=$4
    {
        [ "$protocol" = pptp ] && echo "pty \"/usr/sbin/pptp $server --nolaunchpppd\""
        echo "user \"$user\""
        echo "remotename $PEER"
        echo "noauth"
        echo "nodefaultroute"
        echo "nobsdcomp"
        echo "nodeflate"
        echo "lcp-echo-interval 2"
        echo "lcp-echo-failure 3"
        echo "logfile $PPPD_LOG"
        if [ "$variant" = strong ]; then
            printf '%s\n' require-mppe-128 refuse-eap refuse-pap refuse-chap refuse-mschap
        fi
    } >"$PEER_FILE"
    chmod 0600 "$PEER_FILE"
}

start_lac() {
    local mode=$1 server=$2
    {
        echo "[global]"
        [ "$mode" = l2tp-userspace ] && echo "force userspace = yes"
        echo "[lac $PEER]"
        echo "lns = $server"
        echo "pppoptfile = $PEER_FILE"
        echo "length bit = yes"
        echo "redial = no"
        echo "autodial = no"
    } >"$LAC_CONF"
    setsid "$IP" netns exec cli /usr/sbin/xl2tpd -D -c "$LAC_CONF" -p /run/xl2tpd-cli.pid \
        -C "$LAC_CONTROL" >/var/log/xl2tpd-cli.log 2>&1 &
    XL2TPD_PID=$!
    wait_until 5000 test -p "$LAC_CONTROL" || return 1
    # A control pipe nobody reads would block the writer for ever.
    timeout 5 sh -c "echo 'c $PEER' >'$LAC_CONTROL'"
}

client_dial() {
    local protocol=$1 variant=$2 server=$3 user=$4 password=$5
    USER_NAME=$user
    : >"$PPPD_LOG"
    : >/var/log/pppd-exit.log
    write_secrets "$user" "$password"
    write_peer_file "$protocol" "$variant" "$server" "$user"
    DIAL_START=$(now_ms)
    case "$protocol" in
        pptp)
            setsid "$IP" netns exec cli /usr/sbin/pppd.real call "$PEER" nodetach \
                >/dev/null 2>&1 &
            CLIENT_PID=$!
            ;;
        l2tp-*) start_lac "$protocol" "$server" ;;
    esac
}

# The pppd of this dial: ours for PPTP, xl2tpd's child for L2TP.
client_pppd_pid() {
    if [ -n "$CLIENT_PID" ]; then
        kill -0 "$CLIENT_PID" 2>/dev/null && echo "$CLIENT_PID"
    else
        pids_in_ns cli pppd.real | head -n 1
    fi
}

# Sets CODE to pppd's exit status: from wait for our own child (so not in a subshell), from
# the wrapper's record for xl2tpd's.
collect_exit_status() {
    CODE=""
    if [ -n "$CLIENT_PID" ]; then
        wait "$CLIENT_PID" 2>/dev/null
        CODE=$?
    elif wait_until 3000 grep -q "$PEER_FILE" /var/log/pppd-exit.log; then
        CODE=$(grep "$PEER_FILE" /var/log/pppd-exit.log | tail -n 1 | cut -d' ' -f1)
    fi
}

client_gone() {
    if [ -n "$CLIENT_PID" ]; then
        ! kill -0 "$CLIENT_PID" 2>/dev/null || [ -n "$(grep -s '^State:.*Z' /proc/$CLIENT_PID/status)" ]
    else
        grep -q "$PEER_FILE" /var/log/pppd-exit.log 2>/dev/null
    fi
}

connected_or_gone() {
    PPP_IF=$(client_ppp_interface)
    [ -n "$PPP_IF" ] || client_gone
}

client_wait() {
    local watchdog_ms=$1
    PPP_IF=""
    CODE=""
    if ! wait_until "$watchdog_ms" connected_or_gone; then
        STATE=watchdog
        DIAL_MS=$(($(now_ms) - DIAL_START))
        end_dial_group
        return 0
    fi
    DIAL_MS=$(($(now_ms) - DIAL_START))
    if [ -n "$PPP_IF" ]; then
        STATE=connected
    else
        STATE=error
        collect_exit_status
    fi
}

# What the monitoring's watchdog does with a dial that never decides: end pppd together with
# every helper it started (its process group), then the LAC.
end_dial_group() {
    local pid
    pid=$(client_pppd_pid)
    [ -n "$pid" ] && kill -TERM -"$pid" 2>/dev/null
    [ -n "$pid" ] && ! wait_until 5000 client_gone && kill -KILL -"$pid" 2>/dev/null
    stop_lac
}

stop_lac() {
    [ -n "$XL2TPD_PID" ] || return 0
    kill -TERM "$XL2TPD_PID" 2>/dev/null
    wait_until 5000 sh -c "! kill -0 $XL2TPD_PID 2>/dev/null" || kill -KILL "$XL2TPD_PID" 2>/dev/null
    wait "$XL2TPD_PID" 2>/dev/null
    XL2TPD_PID=""
}

forget_entry() {
    rm -f "$PEER_FILE" "$LAC_CONF"
    sed -i "/^\"$1\" \\* /d" /etc/ppp/chap-secrets /etc/ppp/pap-secrets
}

client_hang_up() {
    local pid
    # A dial that already ended keeps the CODE it ended with.
    pid=$(client_pppd_pid)
    if [ -n "$pid" ]; then
        kill -TERM "$pid"
        wait_until 10000 client_gone || kill -KILL "$pid"
        collect_exit_status
    fi
    stop_lac
    forget_entry "$USER_NAME"
}

client_wait_drop() {
    wait_until "$1" client_gone || return 1
    collect_exit_status
    stop_lac
    forget_entry "$USER_NAME"
}

client_leftovers() {
    local pids
    # Kernel-mode L2TP can take a few seconds to remove its interface.
    wait_until 10000 sh -c '[ -z "$(/usr/bin/ip -n cli -o link show type ppp)" ]' ||
        echo "interface $("$IP" -n cli -o link show type ppp | awk '{print $2}' | tr -d :)"
    pids=$(pids_in_ns cli pppd pppd.real pptp xl2tpd)
    [ -z "$pids" ] || echo "processes $(for p in $pids; do cat /proc/$p/comm; done | tr '\n' ' ')"
    [ ! -e "$PEER_FILE" ] || echo "peer file $PEER_FILE"
    ! grep -q "^\"$USER_NAME\"" /etc/ppp/chap-secrets /etc/ppp/pap-secrets || echo "secrets entry"
}

# Sets RX and TX from the interface's statistics.
client_counters() {
    RX=$(ppp_bytes "$PPP_IF" rx)
    TX=$(ppp_bytes "$PPP_IF" tx)
}

# pppd alone does not dial again after a drop.
client_wait_redialled() { return 1; }

# pppd alone shows no texts; the client's driver fills these with what the user would read.
ERROR_TEXT=""
DROP_TEXT=""
