#!/bin/sh
# Runs one case and prints its line: "CASE <name>: PASS|FAIL <details> dial=<ms>ms", followed by
# the logs that explain a failure.
set -u
. /e2e/guest-lib.sh
if [ -x /usr/bin/qor-headless ]; then
    . /e2e/client-driver.sh
else
    . /e2e/client-pppd.sh
fi
. /e2e/cases.sh

name=$1
DETAILS=""
DIAL_MS=0
if "case_$(echo "$name" | tr - _)"; then
    verdict=PASS
else
    verdict=FAIL
fi
echo "CASE $name: $verdict [$CLIENT_KIND] $DETAILS dial=${DIAL_MS}ms"
[ "$verdict" = PASS ] && [ "${VERBOSE:-0}" = 0 ] || show_logs
