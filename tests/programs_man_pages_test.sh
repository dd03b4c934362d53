#!/bin/bash
# Each program's manual page and its --help name the same options: every option the help
# names is on the page, and every option on the page is in the help (--help and --version
# excepted: every program answers them, which programs_answer_help_and_version checks). The
# pages also format without warnings, as lintian reads them.
# Usage: programs_man_pages_test.sh PROGRAM[+COMMAND...] PAGE [PROGRAM PAGE ...]
# PROGRAM+COMMAND: the page also documents `PROGRAM COMMAND --help` (qorctl's test mode).
set -u
fail=0
options_of() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
while [ $# -ge 2 ]; do
    program=${1%%+*} page=$2
    commands=""
    [ "$program" = "$1" ] || commands=$(echo "${1#*+}" | tr + ' ')
    shift 2
    name=$(basename "$program")
    # The helper prints its usage on standard error: both streams count, the status does not.
    help=$(for command in "" $commands; do
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" $command --help 2>&1
    done | options_of)
    on_page=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page" | options_of)
    if [ -z "$help" ]; then
        echo "FAIL: $name --help names no option"
        fail=1
    fi
    missing=$(comm -23 <(echo "$help") <(echo "$on_page"))
    extra=$(comm -13 <(echo "$help") <(echo "$on_page") | grep -vxE -- '--help|--version')
    if [ -n "$missing" ]; then
        echo "FAIL: $name --help names options its page lacks:" $missing
        fail=1
    fi
    if [ -n "$extra" ]; then
        echo "FAIL: the page of $name names options its --help lacks:" $extra
        fail=1
    fi
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
            "$page" 2>&1 >/dev/null)
        if [ -n "$warnings" ]; then
            echo "FAIL: $page formats with warnings: $warnings"
            fail=1
        fi
    fi
    if ! grep -q "^\.TH $(echo "$name" | tr a-z A-Z | sed 's/-/\\\\-/g') " "$page"; then
        echo "FAIL: $page does not head the page of $name"
        fail=1
    fi
done
exit $fail
