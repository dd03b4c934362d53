#!/bin/sh
# Runs one case and prints its line: "CASE <name>: PASS|FAIL <details> dial=<ms>ms", followed by
# the logs that explain a failure.
set -u
. /e2e/guest-lib.sh
if [ -x /usr/bin/qorctl ]; then
    . /e2e/client-driver.sh
else
    . /e2e/client-pppd.sh
fi
. /e2e/cases.sh
. /e2e/cases-routed.sh

name=$1
DETAILS=""
DIAL_MS=0
status=0
"case_$(echo "$name" | tr - _)" || status=$?
case "$status" in
    0) verdict=PASS ;;
    2) verdict=KNOWN ;;
    *) verdict=FAIL ;;
esac
echo "CASE $name: $verdict [$CLIENT_KIND] $DETAILS dial=${DIAL_MS}ms"
[ "$verdict" = PASS ] && [ "${VERBOSE:-0}" = 0 ] || show_logs
