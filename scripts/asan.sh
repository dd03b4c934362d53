#!/usr/bin/env bash
# Builds the core, Linux and helper unit tests with the address and undefined-behaviour sanitizers
# (preset asan, folder build-asan) and runs both programs side by side. Any finding fails the
# test that caused it, so the program fails. QOR_ASAN_STEP=build or =run does one half only.
# The last line reads "sanitizers: N passed, N failed" (one per test program).
set -euo pipefail
cd "$(dirname "$0")/.."

programs=(qor_core_tests qor_linux_tests qor_helper_tests)
step=${QOR_ASAN_STEP:-all}

if [ "$step" != run ]; then
    cmake --preset asan >/dev/null
    cmake --build build-asan -j"$(nproc)" --target "${programs[@]}"
fi
[ "$step" = build ] && exit 0

# A finding ends the program with a report instead of letting it run on in a damaged state.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt}
mkdir -p build-asan/logs
for p in "${programs[@]}"; do
    (
        result=failed
        build-asan/tests/"$p" >build-asan/logs/"$p".log 2>&1 && result=passed
        echo "$result" >build-asan/logs/"$p".result
    ) &
done
wait

passed=0
failed=0
for p in "${programs[@]}"; do
    if [ "$(cat build-asan/logs/"$p".result)" = passed ]; then
        echo "sanitizers: $p passed ($(grep -m1 -o '\[  PASSED  \] [0-9]* tests' build-asan/logs/"$p".log))"
        passed=$((passed + 1))
    else
        echo "sanitizers: $p FAILED; the failures and reports of build-asan/logs/$p.log:"
        grep -E '^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:|SUMMARY:' \
            build-asan/logs/"$p".log | head -n 40 || true
        failed=$((failed + 1))
    fi
done
echo "sanitizers: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
