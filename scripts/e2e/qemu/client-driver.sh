# The client side dialled by the client's own code: qorctl's test mode over the dial-up layer
# (entry and secrets files, pppd, pptp, xl2tpd as the layer runs them). Same functions as
# client-pppd.sh; see there for what each promises.

CLIENT_KIND=driver
DRIVER=/usr/bin/qorctl
DRIVER_LOG=/var/log/driver.log
PHONEBOOK=/run/qorclient/peers
# The dial-up error code the user sees for refused credentials.
AUTH_FAILURE_CODE=691
DRIVER_PID=""
REDIALS=${REDIALS:-0}
# The namespace the client dials from: the directly attached "cli", or the routed LAN.
CLIENT_NS=${CLIENT_NS:-cli}

driver_lines() { grep -c "^$1" "$DRIVER_LOG" 2>/dev/null || true; }

client_dial() {
    local protocol=$1 variant=$2 server=$3 user=$4 password=$5
    USER_NAME=$user
    : >/var/log/pppd-exit.log
    DIAL_START=$(now_ms)
    # The password travels on a pipe: never on a command line, where /proc shows it to anyone.
    printf '%s\n' "$password" | setsid "$IP" netns exec "$CLIENT_NS" "$DRIVER" test dial \
        --protocol "${protocol%%-*}" --encryption "$variant" --server "$server" \
        --user "$user" --password-stdin --watchdog-ms "$WATCHDOG_MS" --counters-ms 500 \
        --redials "$REDIALS" >"$DRIVER_LOG" 2>&1 &
    DRIVER_PID=$!
}

driver_decided() { grep -qE '^(CONNECTED|ERROR|WATCHDOG|EXIT)' "$DRIVER_LOG"; }

client_wait() {
    local watchdog_ms=$1 line
    STATE=unknown
    CODE=""
    PPP_IF=""
    # The driver runs the watchdog itself; this bound only catches a driver that hangs.
    wait_until $((watchdog_ms + 15000)) driver_decided || {
        STATE=hung
        return 0
    }
    line=$(grep -E '^(CONNECTED|ERROR|WATCHDOG|EXIT)' "$DRIVER_LOG" | head -n 1)
    case "$line" in
        CONNECTED*)
            STATE=connected
            DIAL_MS=$(echo "$line" | sed -n 's/.* dial=\([0-9]*\)ms.*/\1/p')
            PPP_IF=$(client_ppp_interface)
            ;;
        ERROR*)
            STATE=error
            CODE=$(echo "$line" | cut -d' ' -f2)
            ERROR_TEXT="\"$(echo "$line" | cut -d' ' -f3-)\""
            # Time until the refusal, as this script saw it.
            DIAL_MS=$(($(now_ms) - DIAL_START))
            ;;
        WATCHDOG*)
            STATE=watchdog
            DIAL_MS=$(echo "$line" | sed -n 's/WATCHDOG \([0-9]*\)ms.*/\1/p')
            ;;
        *) STATE=exited ;;
    esac
}

driver_gone() {
    ! kill -0 "$DRIVER_PID" 2>/dev/null || [ -n "$(grep -s '^State:.*Z' /proc/$DRIVER_PID/status)" ]
}

# Sets CODE to the driver's exit status (so: not in a subshell).
collect_driver_status() {
    wait "$DRIVER_PID" 2>/dev/null
    CODE=$?
}

client_hang_up() {
    [ -n "$DRIVER_PID" ] || return 0
    if ! driver_gone; then
        kill -TERM "$DRIVER_PID"
        wait_until 20000 driver_gone || kill -KILL "$DRIVER_PID"
        collect_driver_status
    fi
    DRIVER_PID=""
}

client_wait_drop() {
    wait_until "$1" grep -q '^DROPPED' "$DRIVER_LOG" || return 1
    CODE="dropped"
    DROP_TEXT="\"$(grep -E '^STATE 8193' "$DRIVER_LOG" | tail -n 1 | cut -d' ' -f3-)\""
}

# After a drop with redials asked for: true once the driver is connected again.
client_wait_redialled() {
    wait_until "$1" sh -c "[ \$(grep -c '^CONNECTED' '$DRIVER_LOG') -ge 2 ]" || return 1
    PPP_IF=$(client_ppp_interface)
}

# Sets RX and TX from a counters line the driver printed after this call.
client_counters() {
    local seen
    seen=$(driver_lines COUNTERS)
    wait_until 10000 sh -c "[ \$(grep -c '^COUNTERS' '$DRIVER_LOG') -gt $((seen + 1)) ]" ||
        return 1
    RX=$(grep '^COUNTERS' "$DRIVER_LOG" | tail -n 1 | sed -n 's/.* rx=\([0-9]*\).*/\1/p')
    TX=$(grep '^COUNTERS' "$DRIVER_LOG" | tail -n 1 | sed -n 's/.* tx=\([0-9]*\).*/\1/p')
}

client_leftovers() {
    local pids files
    wait_until 10000 sh -c "[ -z \"\$(/usr/bin/ip -n $CLIENT_NS -o link show type ppp)\" ]" ||
        echo "interface $("$IP" -n "$CLIENT_NS" -o link show type ppp | awk '{print $2}' | tr -d :)"
    pids=$(pids_in_ns "$CLIENT_NS" pppd pppd.real pptp xl2tpd qorctl)
    [ -z "$pids" ] || echo "processes $(for p in $pids; do cat /proc/$p/comm; done | tr '\n' ' ')"
    # The layer's own up and down scripts stay; entries, secrets, pid files and pipes must not.
    files=$(ls "$PHONEBOOK" 2>/dev/null | grep -v -E '^qor-ip-(up|down)$' | tr '\n' ' ')
    [ -z "$files" ] || echo "phonebook files $files"
}

ERROR_TEXT=""
DROP_TEXT=""
