# Helpers of the dial-test guest, sourced by /init and by each case (busybox sh).
#
# Two network namespaces joined by a veth pair: "srv" runs pptpd and xl2tpd as LNS, "cli" is
# where the client side dials from. 10.99.0.9 is a server that never answers: the client's
# neighbour table sends it to a hardware address nobody owns, so its packets vanish.

# busybox's own ip applet would win over PATH and it knows no network namespaces.
IP=/usr/bin/ip
SRV_ADDR=10.99.0.1
SRV_OPTIONAL_ADDR=10.99.0.3
SRV_OPTIONAL2_ADDR=10.99.0.4
CLI_ADDR=10.99.0.2
SILENT_ADDR=10.99.0.9
PPTP_SERVER_TUNNEL_ADDR=10.88.0.1
PPTP_OPTIONAL_SERVER_TUNNEL_ADDR=10.88.1.1
L2TP_SERVER_TUNNEL_ADDR=10.77.0.1
CASE_LIMIT_S=60
GOOD_USER=alice
GOOD_PASSWORD=alice-pw-1
SETUP_ERROR=""

ALL_CASES="pptp-strong pptp-optional pptp-wrong-password pptp-no-answer pptp-traffic
pptp-disconnect-clean pptp-drop l2tp-kernel l2tp-userspace l2tp-wrong-password hostile-values
client-connect client-wrong-password client-no-answer client-drop-redial"
BACKEND_ADDR=$SRV_ADDR:8080

# Milliseconds since boot; /proc/uptime has hundredths, which is plenty for dial times.
now_ms() {
    local up
    read -r up _ </proc/uptime
    up=$(echo "$up" | tr -d . | sed 's/^0*//')
    echo $((${up:-0} * 10))
}

# Polls `check...` every 100 ms until it succeeds or `limit_ms` has passed.
wait_until() {
    local limit_ms=$1 deadline
    shift
    deadline=$(($(now_ms) + limit_ms))
    while ! "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        usleep 100000
    done
}

in_ns() {
    local ns=$1
    shift
    "$IP" netns exec "$ns" "$@"
}

load_modules() {
    local module
    for module in /modules/*.ko; do
        insmod "$module" || {
            SETUP_ERROR="loading $module failed"
            return 1
        }
    done
}

setup_namespaces() {
    "$IP" netns add srv && "$IP" netns add cli &&
        "$IP" link add vsrv type veth peer name vcli &&
        "$IP" link set vsrv netns srv && "$IP" link set vcli netns cli &&
        "$IP" -n srv addr add "$SRV_ADDR/24" dev vsrv &&
        "$IP" -n srv addr add "$SRV_OPTIONAL_ADDR/24" dev vsrv &&
        "$IP" -n srv addr add "$SRV_OPTIONAL2_ADDR/24" dev vsrv &&
        "$IP" -n cli addr add "$CLI_ADDR/24" dev vcli &&
        "$IP" -n srv link set lo up && "$IP" -n srv link set vsrv up &&
        "$IP" -n cli link set lo up && "$IP" -n cli link set vcli up &&
        "$IP" -n cli neigh add "$SILENT_ADDR" lladdr 02:00:00:00:00:09 dev vcli nud permanent ||
        {
            SETUP_ERROR="network namespaces could not be built"
            return 1
        }
}

listening() { in_ns "$1" netstat -ln 2>/dev/null | grep -q "$2 "; }

# The servers get a /run of their own, so their pppd's pid files (ppp0.pid ...) never meet
# the client's: unit numbers count per namespace. `exec` keeps $! the daemon itself.
start_in_server_ns() {
    local log=$1
    shift
    setsid "$IP" netns exec srv sh -c \
        'mount -t tmpfs srvrun /run && mkdir -p /run/lock /run/pptp /run/xl2tpd && exec "$@"' \
        sh "$@" >"$log" 2>&1 &
}

# A value as a word of a pppd secrets file: quoted, with backslash and quote escaped.
secrets_word() {
    printf '"%s"' "$(printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g')"
}

# The L2TP server accepts each account of the hostile-value table, so a dial proves that pppd
# read the user name and password exactly as intended. A secret that starts with "@" names a file
# in a secrets file, so that one is put in a file of its own.
add_hostile_accounts() {
    local tab name user password secret
    tab=$(printf '\t')
    while IFS="$tab" read -r name user password _; do
        case "$password" in
            @*)
                printf '%s\n' "$password" >"/etc/netns/srv/ppp/secret-$name"
                secret="@/etc/ppp/secret-$name"
                ;;
            *) secret=$(secrets_word "$password") ;;
        esac
        echo "$(secrets_word "$user") l2tpsrv $secret *" >>/etc/netns/srv/ppp/chap-secrets
    done </e2e/hostile-values.tsv
}

# The reference back end with the demo accounts and two lines served by the PPTP server without
# encryption (the window dials the optional variant unless told otherwise): one whose handed-out
# credentials the server accepts, one (on a second address: the back end tells lines apart by
# server) whose it refuses.
start_backend() {
    local db=/var/lib/qor/backend.db
    [ -x /usr/bin/qor-backend ] || return 0
    mkdir -p /var/lib/qor
    qor-backend seed-demo --db "$db" >/dev/null &&
        qor-backend line add --db "$db" --area 中转加速 --name guest-pptp --server "$SRV_OPTIONAL_ADDR" \
            --type 2 --info handout --dial-user "$GOOD_USER" --dial-pass "$GOOD_PASSWORD" \
            >/dev/null &&
        qor-backend line add --db "$db" --area 中转加速 --name guest-refused \
            --server "$SRV_OPTIONAL2_ADDR" --type 2 --info handout --dial-user "$GOOD_USER" \
            --dial-pass not-the-password >/dev/null &&
        qor-backend line add --db "$db" --area 中转加速 --name guest-silent \
            --server "$SILENT_ADDR" --type 2 --info handout --dial-user "$GOOD_USER" \
            --dial-pass "$GOOD_PASSWORD" >/dev/null || return 1
    setsid "$IP" netns exec srv /usr/bin/qor-backend serve --db "$db" --listen "$BACKEND_ADDR" \
        --deployment /e2e/qor-deployment.ini >/var/log/backend.log 2>&1 &
    wait_until 20000 listening srv "$BACKEND_ADDR"
}

# The back end's line on the L2TP server, added once by the first case that dials it. The LNS
# listens on every address of the server but answers from the one its route back to the LAN
# names (the first), so the line is on that address.
L2TP_LINE=guest-l2tp
l2tp_line_added() {
    [ -e /run/l2tp-line ] && return 0
    qor-backend line add --db /var/lib/qor/backend.db --area 中转加速 --name "$L2TP_LINE" \
        --server "$SRV_ADDR" --type 2 --info handout --dial-user "$GOOD_USER" \
        --dial-pass "$GOOD_PASSWORD" >/dev/null 2>&1 ||
        fail "the L2TP line could not be added to the back end" || return 1
    : >/run/l2tp-line
}

start_servers() {
    start_backend || {
        SETUP_ERROR="the back end did not start: $(tail -n 3 /var/log/backend.log)"
        return 1
    }
    add_hostile_accounts
    start_in_server_ns /var/log/pptpd.log /usr/sbin/pptpd -f -c /etc/pptpd.conf
    echo $! >/var/log/pptpd.pid
    start_in_server_ns /var/log/pptpd-optional.log /usr/sbin/pptpd -f -c /etc/pptpd-optional.conf
    echo $! >/var/log/pptpd-optional.pid
    start_in_server_ns /var/log/pptpd-optional2.log /usr/sbin/pptpd -f -c /etc/pptpd-optional2.conf
    start_lns
    wait_until 10000 listening srv "$SRV_ADDR:1723" &&
        wait_until 10000 listening srv "$SRV_OPTIONAL_ADDR:1723" &&
        wait_until 10000 listening srv "$SRV_OPTIONAL2_ADDR:1723" &&
        wait_until 10000 listening srv ":1701" || {
        SETUP_ERROR="servers did not start: $(tail -n 3 /var/log/pptpd.log /var/log/xl2tpd-srv.log)"
        return 1
    }
}

start_lns() {
    start_in_server_ns /var/log/xl2tpd-srv.log /usr/sbin/xl2tpd -D -c /etc/xl2tpd/xl2tpd.conf \
        -p /run/xl2tpd.pid -C /run/xl2tpd/l2tp-control
    echo $! >/var/log/xl2tpd-srv.pid
}

# The LNS's pppd ends its session on its own time after the client hung up. Closing the tunnel
# under a kernel-mode session that is still being torn down can lock the guest kernel's L2TP
# code up (both processes spin in the kernel for good), so such sessions end first. A userspace
# session holds nothing in the kernel, and after a killed client it stays until xl2tpd ends it.
# The pattern is bracketed so that grep does not find its own command line.
lns_sessions_gone() {
    ! grep -q -s 'options[.]xl2tpd' /proc/[0-9]*/cmdline
}

stop_lns() {
    local pid
    if [ -d /sys/module/l2tp_ppp ]; then
        wait_until 10000 lns_sessions_gone
    fi
    pid=$(cat /var/log/xl2tpd-srv.pid)
    kill -TERM "$pid" 2>/dev/null
    wait_until 5000 sh -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
    wait_until 5000 sh -c "! /usr/bin/ip netns exec srv netstat -ln | grep -q ':1701 '"
}

restart_lns_without_kernel_mode() {
    stop_lns
    # The module goes once the last kernel-mode session has closed.
    wait_until 10000 rmmod l2tp_ppp || {
        SETUP_ERROR="l2tp_ppp stayed in use"
        return 1
    }
    start_lns
    wait_until 10000 listening srv ":1701" || {
        SETUP_ERROR="the LNS did not come back"
        return 1
    }
}

restart_lns_with_kernel_mode() {
    stop_lns
    insmod /modules/*-l2tp_ppp.ko && start_lns && wait_until 10000 listening srv ":1701" || {
        SETUP_ERROR="the LNS did not come back in kernel mode"
        return 1
    }
}

# Pids of the named programs that run inside namespace `ns`.
pids_in_ns() {
    local ns=$1 pid comm
    shift
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        # read, not cat: a fork per process costs seconds under emulation.
        read -r comm 2>/dev/null <"/proc/$pid/comm" || continue
        case " $* " in *" $comm "*) ;; *) continue ;; esac
        [ "$("$IP" netns identify "$pid" 2>/dev/null)" = "$ns" ] && echo "$pid"
    done
}

client_ppp_interface() {
    "$IP" -n "${CLIENT_NS:-cli}" -o -4 addr show 2>/dev/null | awk '$2 ~ /^ppp[0-9]+$/ {print $2; exit}'
}

ppp_bytes() { in_ns cli cat "/sys/class/net/$1/statistics/$2_bytes" 2>/dev/null || echo 0; }

# Ends every client-side process and file a failed case may have left, so the next case starts
# clean. A case that checks for leftovers does so before this runs.
reset_client_side() {
    local pid
    for pid in $(pids_in_ns cli pppd pppd.real pptp xl2tpd ping); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -f /etc/ppp/peers/* /run/xl2tpd-cli.*
    for f in /etc/ppp/chap-secrets /etc/ppp/pap-secrets; do
        grep '^#' "$f" >"$f.new" || true
        cat "$f.new" >"$f" && rm -f "$f.new"
    done
    wait_until 10000 sh -c '[ -z "$(/usr/bin/ip -n cli -o link show type ppp 2>/dev/null)" ]' || true
}

show_logs() {
    local f
    for f in /var/log/cli-pppd.log /var/log/xl2tpd-cli.log /var/log/srv-pptp-pppd.log \
        /var/log/srv-pptp-optional-pppd.log /var/log/srv-l2tp-pppd.log /var/log/xl2tpd-srv.log /var/log/pppd-exit.log \
        /var/log/driver.log /var/log/dryrun.out /var/log/backend.log /var/log/helperd.log \
        /var/log/polkitd.log; do
        [ -s "$f" ] || continue
        echo "  | == $f"
        tail -n 15 "$f" | sed 's/^/  | /'
    done
}

run_case() {
    local name=$1 limit=$CASE_LIMIT_S
    # Nine entries read by pppd and nine dials.
    [ "$name" = hostile-values ] && limit=300
    # A dial, up to 20 s until the drop watch looks, a second dial and the quit: its own waits
    # add up to more than the usual limit on a loaded host.
    [ "$name" = client-drop-redial ] && limit=150
    # The first helper case also starts the system bus, polkitd and the helper; a tunnel case
    # logs in, dials, ends the client and compares the host before and after.
    case "$name" in helper-* | route-set | tunnel-*) limit=90 ;; esac
    timeout "$limit" sh /e2e/run-case.sh "$name" >/var/log/case.out 2>&1
    cat /var/log/case.out
    grep -q "^CASE $name: " /var/log/case.out ||
        echo "CASE $name: FAIL did not finish within ${limit}s dial=0ms"
    reset_client_side
    reset_lan_side
}

. /e2e/routed-lan.sh
. /e2e/cases-helper.sh
. /e2e/cases-tunnel.sh
