#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz for a fixed time each, two at a time, from the seed corpus
# in fuzz/corpus/<target>. What a run finds new goes to build-fuzz/corpus/<target>, a crash to
# build-fuzz/findings/. Builds the targets first unless QOR_FUZZ_NO_BUILD=1.
#
# Usage: bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 30 s, every target)
# Exit status: 0 when no target found anything; the last line reads "fuzz: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
parallel=${QOR_FUZZ_JOBS:-2}

if [ "${QOR_FUZZ_NO_BUILD:-0}" != 1 ]; then
    cmake --preset fuzz >/dev/null
    cmake --build build-fuzz -j"$(nproc)" --target qor_fuzz
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for t in build-fuzz/fuzz/*_fuzz; do
        [ -x "$t" ] && targets+=("$(basename "$t" _fuzz)")
    done
fi

mkdir -p build-fuzz/findings build-fuzz/logs
run_one() {
    local name=$1 work=build-fuzz/corpus/$1
    mkdir -p "$work"
    # The seeds are read, never written; -timeout catches a single input that hangs.
    if build-fuzz/fuzz/"${name}"_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/findings/"$name"- \
        "$work" fuzz/corpus/"$name" >build-fuzz/logs/"$name".log 2>&1; then
        echo "fuzz: $name passed ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
            build-fuzz/logs/"$name".log | grep -o '[0-9]*$') runs in ${seconds} s)"
        return 0
    fi
    echo "fuzz: $name FAILED; the end of build-fuzz/logs/$name.log:"
    tail -n 40 build-fuzz/logs/"$name".log
    return 1
}

rm -f build-fuzz/logs/*.result
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    (
        result=failed
        run_one "$name" && result=passed
        echo "$result" >build-fuzz/logs/"$name".result
    ) &
done
wait

passed=0
failed=0
for name in "${targets[@]}"; do
    if [ "$(cat build-fuzz/logs/"$name".result 2>/dev/null)" = passed ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "fuzz: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
