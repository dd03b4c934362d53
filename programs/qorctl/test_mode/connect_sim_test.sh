#!/usr/bin/env bash
# `qorctl test connect` end to end on loopback: a fresh qor-backend hands out a line's
# credentials, the simulated dial-up service checks them. Connect, traffic text, idle again.
# Usage: connect_sim_test.sh QORCTL QOR_BACKEND DEPLOYMENT_FILE
set -euo pipefail

qorctl=$1
backend=$2
deployment=$3
work=$(mktemp -d)
backend_pid=""

cleanup() {
    [ -z "$backend_pid" ] || kill "$backend_pid" 2>/dev/null || true
    [ -z "$backend_pid" ] || wait "$backend_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_backend() {
    "$backend" seed-demo --db "$work/b.db" >/dev/null
    "$backend" line add --db "$work/b.db" --area 中转加速 --name handout-line --server 127.0.0.77 \
        --type 2 --info handout --dial-user line-user --dial-pass line-pass >/dev/null
    "$backend" serve --db "$work/b.db" --listen 127.0.0.1:0 --deployment "$deployment" \
        --port-file "$work/port" >/dev/null 2>&1 &
    backend_pid=$!
    local i
    for i in $(seq 100); do
        [ -s "$work/port" ] && return 0
        sleep 0.1
    done
    echo "the back end did not start" >&2
    return 1
}

start_backend
# The simulated line accepts only the credentials the back end hands out.
printf 'server 127.0.0.77 connect 1000 user line-user password line-pass\n' >"$work/scenario"
echo demo123 | timeout 60 "$qorctl" test connect --service sim --sim-scenario "$work/scenario" \
    --backend "127.0.0.1:$(cat "$work/port")" --deployment "$deployment" --login demo \
    --password-stdin --area 中转加速 --line handout-line --hold-ms 2500 | tee "$work/out"
grep -q '^CONNECTED' "$work/out"
grep -q '^TRAFFIC ' "$work/out"
grep -q '^IDLE' "$work/out"

# A route set chosen in the mode selector from the user's route-set file; a name the file does
# not hold is a usage error before anything is dialled.
printf '[家庭网络]\nnas=192.168.50.0|255.255.255.0\n' >"$work/route-sets.ini"
echo demo123 | timeout 60 "$qorctl" test connect --service sim --sim-scenario "$work/scenario" \
    --backend "127.0.0.1:$(cat "$work/port")" --deployment "$deployment" --login demo \
    --password-stdin --area 中转加速 --line handout-line --hold-ms 500 \
    --route-sets "$work/route-sets.ini" --route-set 家庭网络 >"$work/out"
grep -q '^CONNECTED' "$work/out"
status=0
echo demo123 | timeout 60 "$qorctl" test connect --service sim --sim-scenario "$work/scenario" \
    --backend "127.0.0.1:$(cat "$work/port")" --deployment "$deployment" --login demo \
    --password-stdin --area 中转加速 --line handout-line --route-sets "$work/route-sets.ini" \
    --route-set 办公室 >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -q "no route set '办公室'" "$work/err" && ! grep -q '^CONNECTED' "$work/out"
