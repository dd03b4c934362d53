#!/bin/bash
# Every program answers --help and --version with exit status 0 before it needs anything else;
# the desktop client without a display says so in one line and exits 1; qorctl's test mode gives
# the usage of each of its commands.
set -u
client=$1 ctl=$2 backend=$3
fail=0
expect() {  # expect STATUS PATTERN COMMAND...
    local status=$1 pattern=$2
    shift 2
    local out rc
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1)
    rc=$?
    if [ "$rc" != "$status" ] || ! grep -qE -- "$pattern" <<<"$out"; then
        echo "FAIL: $* -> status $rc (want $status), output:"
        echo "$out" | head -5
        fail=1
    fi
}
for program in "$client" "$ctl" "$backend"; do
    name=$(basename "$program")
    expect 0 "$name" "$program" --help
    expect 0 "^$name [0-9]+\.[0-9]+" "$program" --version
done
# The test mode: named in qorctl's help, its own help gives the three usages.
expect 0 "^  test dial\|connect\|restore" "$ctl" --help
expect 0 "^usage: qorctl test dial" "$ctl" test --help
expect 0 "^usage: qorctl test connect" "$ctl" test --help
expect 0 "^usage: qorctl test restore" "$ctl" test --help
expect 0 "^usage: qorctl test dial" "$ctl" test dial --help
expect 0 "^usage: qorctl test connect" "$ctl" test connect --help
expect 0 "usage: qorctl test connect" "$ctl" test connect --login x --help
expect 0 "^usage: qorctl test restore" "$ctl" test restore --help
expect 2 "^usage: qorctl test dial" "$ctl" test
expect 2 "^usage: qorctl test dial" "$ctl" test frobnicate
expect 1 "^qorclient: no display" "$client"
lines=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$client" 2>&1 | wc -l)
if [ "$lines" != 1 ]; then
    echo "FAIL: the client without a display said $lines lines"
    fail=1
fi
exit $fail
