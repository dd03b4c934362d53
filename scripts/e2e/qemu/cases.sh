# The dial cases. Each sets DETAILS (DIAL_MS comes from client_wait) and returns non-zero when
# what it saw is wrong. They speak only to the client_* functions, so the same cases run whether
# pppd is driven directly or by the client's own driver.

# A dial to a server that answers ends well within this; the silent server runs into it.
WATCHDOG_MS=14000
DROP_LIMIT_MS=30000

fail() {
    DETAILS="$*"
    return 1
}

log_lines() { cat "$1" 2>/dev/null | wc -l; }

# True when the server's pppd logged `pattern` after line `from` of its log.
server_logged() {
    local log=$1 from=$2 pattern=$3
    tail -n +"$((from + 1))" "$log" 2>/dev/null | grep -q "$pattern"
}

connect_or_fail() {
    client_dial "$@" || fail "the dial did not start" || return 1
    client_wait "$WATCHDOG_MS"
    [ "$STATE" = connected ] || fail "expected connected, got $STATE code=$CODE" || return 1
}

ping_through() {
    in_ns cli ping -c 3 -w 8 "$1" >/dev/null 2>&1 || fail "no answer from $1 through $PPP_IF"
}

hang_up_clean() {
    local left
    client_hang_up
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after hang-up left: $left" || return 1
}

case_pptp_strong() {
    local from
    from=$(log_lines /var/log/srv-pptp-pppd.log)
    connect_or_fail pptp strong "$SRV_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" || return 1
    server_logged /var/log/srv-pptp-pppd.log "$from" 'MPPE 128-bit' ||
        fail "connected without 128-bit MPPE" || return 1
    ping_through "$PPTP_SERVER_TUNNEL_ADDR" || return 1
    hang_up_clean || return 1
    DETAILS="connected on $PPP_IF, MS-CHAP v2 with MPPE 128, ping answered, hang-up code=$CODE"
}

case_pptp_optional() {
    connect_or_fail pptp optional "$SRV_OPTIONAL_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" || return 1
    ping_through "$PPTP_OPTIONAL_SERVER_TUNNEL_ADDR" || return 1
    hang_up_clean || return 1
    DETAILS="connected on $PPP_IF with optional encryption, ping answered, hang-up code=$CODE"
}

# Return status of a case whose result shows a fault already known and reported: the line says
# KNOWN instead of PASS, and the run does not fail for it.
KNOWN_FAULT=2

case_pptp_wrong_password() {
    local from code
    from=$(log_lines /var/log/srv-pptp-pppd.log)
    client_dial pptp strong "$SRV_ADDR" "$GOOD_USER" "not-the-password" ||
        fail "the dial did not start" || return 1
    client_wait "$WATCHDOG_MS"
    # The code the dial ended with; hanging up sets CODE to how the client program ended.
    code=$CODE
    client_hang_up
    if [ "$STATE" = error ] && [ "$code" = "$AUTH_FAILURE_CODE" ]; then
        DETAILS="refused with code=$code $ERROR_TEXT"
        return 0
    fi
    # pppd alone tells a refusal that the server's hang-up overtook only in its log (it exits
    # with 16); the client reads that log, so for it this is a failure.
    if [ "$CLIENT_KIND" = pppd ] && [ "$STATE" = error ] &&
        server_logged /var/log/srv-pptp-pppd.log "$from" 'failed CHAP'; then
        DETAILS="refused by the server, pppd exited with code=$code after the server's hang-up"
        return "$KNOWN_FAULT"
    fi
    fail "expected error $AUTH_FAILURE_CODE, got $STATE code=$code"
}

case_pptp_no_answer() {
    local left
    client_dial pptp strong "$SILENT_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" ||
        fail "the dial did not start" || return 1
    client_wait "$WATCHDOG_MS"
    [ "$STATE" = watchdog ] || fail "expected the watchdog, got $STATE code=$CODE" || return 1
    client_hang_up
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after the watchdog left: $left" || return 1
    DETAILS="ended by the watchdog, nothing left behind $ERROR_TEXT"
}

case_pptp_traffic() {
    local rx0 tx0 rx1 tx1
    connect_or_fail pptp strong "$SRV_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" || return 1
    client_counters || fail "no counters while connected" || return 1
    rx0=$RX
    tx0=$TX
    in_ns cli ping -c 5 -s 1000 -w 10 "$PPTP_SERVER_TUNNEL_ADDR" >/dev/null 2>&1 ||
        fail "no answer through $PPP_IF" || return 1
    client_counters || fail "no counters after the ping" || return 1
    rx1=$RX
    tx1=$TX
    # Five 1000-byte echoes each way: the counters must have grown by at least that.
    [ $((rx1 - rx0)) -ge 5000 ] && [ $((tx1 - tx0)) -ge 5000 ] ||
        fail "counters did not grow: rx $rx0->$rx1 tx $tx0->$tx1" || return 1
    hang_up_clean || return 1
    DETAILS="counters grew rx $rx0->$rx1 tx $tx0->$tx1"
}

case_pptp_disconnect_clean() {
    connect_or_fail pptp strong "$SRV_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" || return 1
    hang_up_clean || return 1
    DETAILS="no ppp interface, peer file, secrets entry or pppd/pptp/xl2tpd left"
}

case_pptp_drop() {
    local pid started noticed redial=""
    REDIALS=1
    connect_or_fail pptp strong "$SRV_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" || return 1
    started=$(now_ms)
    # The server's side of the call dies; pptpd itself stays, so a redial can succeed.
    for pid in $(pids_in_ns srv pppd.real); do
        kill -KILL "$pid"
    done
    client_wait_drop "$DROP_LIMIT_MS" ||
        fail "the drop went unnoticed for ${DROP_LIMIT_MS}ms" || return 1
    noticed=$(($(now_ms) - started))
    if [ "$CLIENT_KIND" = driver ]; then
        client_wait_redialled "$WATCHDOG_MS" || fail "no redial after the drop" || return 1
        ping_through "$PPTP_SERVER_TUNNEL_ADDR" || return 1
        redial=", redialled and answering again"
    fi
    hang_up_clean || return 1
    DETAILS="server killed, drop noticed after ${noticed}ms $DROP_TEXT$redial"
}

l2tp_connected_case() {
    local mode=$1 expect_plugin=$2
    local pid args
    connect_or_fail "$mode" optional "$SRV_ADDR" "$GOOD_USER" "$GOOD_PASSWORD" || return 1
    # The kernel mode hands the client's pppd its session through the pppol2tp plugin, the
    # userspace mode a pty.
    pid=$(pids_in_ns cli pppd.real | head -n 1)
    args=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)
    case "$args" in
        *pppol2tp*) [ "$expect_plugin" = yes ] || fail "userspace mode was asked, kernel mode ran" ;;
        *) [ "$expect_plugin" = no ] || fail "kernel mode was asked, userspace mode ran ($args)" ;;
    esac || return 1
    ping_through "$L2TP_SERVER_TUNNEL_ADDR" || return 1
    hang_up_clean || return 1
    DETAILS="connected on $PPP_IF, ping answered, hang-up code=$CODE"
}

case_l2tp_kernel() { l2tp_connected_case l2tp-kernel yes; }

# A kernel without l2tp_ppp is what makes xl2tpd fall back to its userspace mode, on both sides.
case_l2tp_userspace() {
    local verdict=0
    restart_lns_without_kernel_mode || fail "$SETUP_ERROR" || return 1
    l2tp_connected_case l2tp-userspace no || verdict=1
    restart_lns_with_kernel_mode || fail "$SETUP_ERROR" || return 1
    return "$verdict"
}

case_l2tp_wrong_password() {
    local left code
    client_dial l2tp-kernel optional "$SRV_ADDR" "$GOOD_USER" "not-the-password" ||
        fail "the dial did not start" || return 1
    client_wait "$WATCHDOG_MS"
    code=$CODE
    client_hang_up
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after the refusal left: $left" || return 1
    if [ "$STATE" = error ] && [ "$code" = "$AUTH_FAILURE_CODE" ]; then
        DETAILS="refused with code=$code $ERROR_TEXT"
        return 0
    fi
    fail "expected error $AUTH_FAILURE_CODE, got $STATE code=$code"
}

# The options pppd parsed from the entry's files (dryrun), one "name from-file-kind" per line:
# the values and the entry's name are left out, so entries with different values compare equal
# exactly when they hold the same options.
parsed_options() {
    local user=$1 password=$2
    : >/var/log/dryrun.out
    printf '%s\n' "$password" | timeout 30 "$DRIVER" test dial --protocol pptp --encryption strong \
        --server "$SRV_ADDR" --user "$user" --password-stdin --pppd /e2e/pppd-dryrun \
        >/var/log/driver.log 2>&1
    grep '# (from /run/qorclient/peers/' /var/log/dryrun.out |
        sed -n 's/^\([^ \t]*\).*(from .*\(\.[a-z]*\))$/\1 \2/p' | sort
}

# Dials the L2TP server with the given account and hangs up; true when it connected.
dial_account() {
    local user=$1 password=$2
    printf '%s\n' "$password" | timeout 40 "$IP" netns exec cli "$DRIVER" test dial --protocol l2tp \
        --encryption optional --server "$SRV_ADDR" --user "$user" --password-stdin \
        --watchdog-ms "$WATCHDOG_MS" --hold-ms 200 >/var/log/driver.log 2>&1 &&
        grep -q '^CONNECTED' /var/log/driver.log || return 1
    DIAL_MS=$(sed -n 's/^CONNECTED .* dial=\([0-9]*\)ms.*/\1/p' /var/log/driver.log)
}

case_hostile_values() {
    local tab name user password dial plain parsed count=0 dialled=0 left
    [ "$CLIENT_KIND" = driver ] || {
        DETAILS="skipped: checks the client's dial-up layer, which this build lacks"
        return 0
    }
    plain=$(parsed_options "$GOOD_USER" "$GOOD_PASSWORD")
    echo "$plain" | grep -q '^user .secret$' ||
        fail "dryrun of a plain entry printed no user option: $(head -c 300 /var/log/dryrun.out)" ||
        return 1
    tab=$(printf '\t')
    while IFS="$tab" read -r name user password dial; do
        parsed=$(parsed_options "$user" "$password")
        [ "$parsed" = "$plain" ] ||
            fail "$name: pppd parsed other options: $(echo "$parsed" | tr '\n' ' ')" || return 1
        count=$((count + 1))
        # A server pppd hashes a peer name outside ASCII in a printable form of its own, so no
        # MS-CHAP v2 dial to it can succeed with one; such a name is only read back.
        [ "$dial" = no-dial ] && continue
        dial_account "$user" "$password" ||
            fail "$name: the dial with these credentials did not connect" || return 1
        dialled=$((dialled + 1))
    done </e2e/hostile-values.tsv
    # What cannot be made safe is refused before anything runs.
    echo x | timeout 30 "$DRIVER" test dial --protocol pptp --server "$SRV_ADDR;touch /tmp/pwned" \
        --user "$GOOD_USER" --password-stdin >/var/log/driver.log 2>&1
    grep -q '^ERROR 87 ' /var/log/driver.log ||
        fail "a server address with a shell command was not refused" || return 1
    echo x | timeout 30 "$DRIVER" test dial --protocol pptp --server "$SRV_ADDR" \
        --user "$(printf 'alice\ndefaultroute')" --password-stdin >/var/log/driver.log 2>&1
    grep -q '^ERROR 87 ' /var/log/driver.log ||
        fail "a user name with a line break was not refused" || return 1
    [ ! -e /tmp/pwned ] || fail "a hostile value ran a command" || return 1
    left=$(client_leftovers)
    [ -z "$left" ] || fail "left behind: $left" || return 1
    DETAILS="$count hostile credentials: pppd parsed the same options as for a plain entry, $dialled dials with them authenticated; shell and line-break values refused with 87"
}

# The client's own connect procedure: log in to the back end, choose the line, Connect; the
# line's credentials come from the back end's line information.
client_connect() {
    local line=$1
    : >/var/log/driver.log
    printf '%s\n' demo123 | timeout 60 "$IP" netns exec cli "$DRIVER" test connect \
        --backend "$BACKEND_ADDR" --deployment /e2e/qor-deployment.ini --login demo \
        --password-stdin --area 中转加速 --line "$line" --protocol pptp --hold-ms 4000 \
        >/var/log/driver.log 2>&1
}

case_client_connect() {
    local status left
    [ -x /usr/bin/qor-backend ] || {
        DETAILS="skipped: this build has no back end"
        return 0
    }
    client_connect guest-pptp
    status=$?
    [ "$status" = 0 ] && grep -q '^CONNECTED' /var/log/driver.log ||
        fail "expected connected and back to idle, exit $status" || return 1
    grep -q '^TRAFFIC ' /var/log/driver.log || fail "no traffic text while connected" || return 1
    grep -q '^IDLE' /var/log/driver.log || fail "not idle after Disconnect" || return 1
    DIAL_MS=$(sed -n 's/^CONNECTED dial=\([0-9]*\)ms/\1/p' /var/log/driver.log)
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after Disconnect left: $left" || return 1
    DETAILS="logged in, connected through the back end's line, \"$(grep '^TRAFFIC ' /var/log/driver.log | tail -n 1 | cut -d' ' -f2-)\", disconnected to idle, nothing left"
}

case_client_wrong_password() {
    local status left shown from
    [ -x /usr/bin/qor-backend ] || {
        DETAILS="skipped: this build has no back end"
        return 0
    }
    from=$(log_lines /var/log/srv-pptp-optional-pppd.log)
    client_connect guest-refused
    status=$?
    [ "$status" = 4 ] || fail "expected the connection to fail, exit $status" || return 1
    shown=$(grep -E '^(MESSAGE|STATUS) ' /var/log/driver.log | tail -n 1 | cut -d' ' -f2-)
    DIAL_MS=$(sed -n 's/^FAILED after=\([0-9]*\)ms/\1/p' /var/log/driver.log)
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after the failure left: $left" || return 1
    DETAILS="the window showed \"$shown\""
    # The 691 text, also when the server's hang-up overtook the refusal in pppd.
    grep -q '用户名和密码无法验证' /var/log/driver.log && return 0
    server_logged /var/log/srv-pptp-optional-pppd.log "$from" 'failed CHAP' ||
        fail "the server refused nothing, yet the window showed \"$shown\"" || return 1
    fail "refused by the server, but the window showed \"$shown\" instead of the $AUTH_FAILURE_CODE text"
}

case_client_no_answer() {
    local status left shown
    [ -x /usr/bin/qor-backend ] || {
        DETAILS="skipped: this build has no back end"
        return 0
    }
    client_connect guest-silent
    status=$?
    [ "$status" = 4 ] || fail "expected the dial to end unconnected, exit $status" || return 1
    shown=$(grep -E '^STATUS ' /var/log/driver.log | tail -n 1 | cut -d' ' -f2-)
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after the watchdog left: $left" || return 1
    DIAL_MS=$(sed -n 's/^FAILED after=\([0-9]*\)ms/\1/p' /var/log/driver.log)
    grep -q '^STATUS 不能连接，请更换其它线路再试' /var/log/driver.log ||
        fail "no watchdog text; the window showed \"$shown\"" || return 1
    DETAILS="the monitoring's watchdog ended the dial; the window showed \"$shown\""
}

# The drop watch of the client's monitoring, with redial on: the server's side of the call dies,
# the window notices and dials the line again.
case_client_drop_redial() {
    local pid left drop_shown
    [ -x /usr/bin/qor-backend ] || {
        DETAILS="skipped: this build has no back end"
        return 0
    }
    : >/var/log/driver.log
    printf '%s\n' demo123 | setsid "$IP" netns exec cli "$DRIVER" test connect \
        --backend "$BACKEND_ADDR" --deployment /e2e/qor-deployment.ini --login demo \
        --password-stdin --area 中转加速 --line guest-pptp --protocol pptp --redial \
        >/var/log/driver.log 2>&1 &
    DRIVER_PID=$!
    wait_until 40000 grep -q '^CONNECTED' /var/log/driver.log ||
        fail "never connected" || return 1
    DIAL_MS=$(sed -n 's/^CONNECTED dial=\([0-9]*\)ms/\1/p' /var/log/driver.log)
    for pid in $(pids_in_ns srv pppd.real); do
        kill -KILL "$pid"
    done
    wait_until "$DROP_LIMIT_MS" grep -q '^DROPPED' /var/log/driver.log ||
        fail "the drop went unnoticed" || return 1
    wait_until 40000 grep -q '^RECONNECTED' /var/log/driver.log ||
        fail "no redial after the drop" || return 1
    # The drop watch's own text, between the first connection and the redialled one: the quit
    # later shows the disconnect's text, which must not count.
    drop_shown=$(sed -n '/^CONNECTED/,/^RECONNECTED/p' /var/log/driver.log | grep '^STATUS ' |
        grep -v -e 连接成功 -e 正在建立连接 | cut -d' ' -f2- | tr '\n' '|')
    case "|$drop_shown" in
        *"|已断开连接|"*) ;;
        *) fail "the drop was shown as \"$drop_shown\", not \"已断开连接\"" || return 1 ;;
    esac
    client_hang_up
    grep -q '^IDLE' /var/log/driver.log || fail "not idle after the quit" || return 1
    left=$(client_leftovers)
    [ -z "$left" ] || fail "after the quit left: $left" || return 1
    DETAILS="drop shown as \"${drop_shown%|}\", redialled and connected again, idle after quitting"
}
