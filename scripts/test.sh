#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: installs packages, builds, runs CTest, the
# end-to-end suites, the unit tests under the sanitizers and every fuzz target for a short time.
# Extra suites that need root (network namespaces) skip themselves when not root.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase says how long it took, so a slow run shows where its time went.
run_start=$SECONDS
phase() { echo "== $1 ($((SECONDS - run_start)) s into the run)"; }

bash scripts/setup.sh
phase "set-up done"

jobs=$(nproc)
cmake --preset default >/dev/null
cmake --build build -j"$jobs"
phase "build done"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600
phase "CTest done"

# The sanitizer and fuzz builds are compiled while the end-to-end suites run (they mostly wait on
# an emulator), at low priority so that the suites keep their pace.
mkdir -p build-asan build-fuzz
(
  nice -n 10 env QOR_ASAN_STEP=build bash scripts/asan.sh &&
    nice -n 10 cmake --preset fuzz >/dev/null &&
    nice -n 10 cmake --build build-fuzz -j"$jobs" --target qor_fuzz
) >build-fuzz/background-build.log 2>&1 &
background_build=$!

# Long end-to-end suites live in scripts/e2e/*.sh; each prints its own case lines. Every suite
# runs even when an earlier one failed, so one run shows all that is wrong. The package suite
# (mostly a compile and apt) shares no state with the others, so it runs beside them at low
# priority, its output kept in a log and printed when it ends; the QEMU guest keeps its pace.
passed=0
failed=0
run_suite() {  # run_suite SUITE: true when it passed; a suite that hangs fails, not CI's limit
  timeout --kill-after=30 "${QOR_E2E_SUITE_LIMIT_S:-3000}" bash "$1"
}
tally() {  # tally SUITE PASSED(true|false)
  if "$2"; then
    passed=$((passed + 1))
  else
    echo "== $1: FAILED"
    failed=$((failed + 1))
  fi
}
beside_suite=scripts/e2e/package-install.sh
beside_log=build/e2e-package-install.log
beside_pid=""
if [ -e "$beside_suite" ]; then
  phase "${beside_suite} started beside the others"
  ( nice -n 5 bash -c "$(declare -f run_suite); run_suite $beside_suite" >"$beside_log" 2>&1 ) &
  beside_pid=$!
fi
for suite in scripts/e2e/*.sh; do
  [ -e "$suite" ] || continue
  [ "$suite" = "$beside_suite" ] && continue
  phase "${suite}"
  suite_ok=true
  run_suite "$suite" || suite_ok=false
  tally "$suite" "$suite_ok"
done
if [ -n "$beside_pid" ]; then
  beside_ok=true
  wait "$beside_pid" || beside_ok=false
  phase "${beside_suite} (ran beside the others)"
  cat "$beside_log"
  tally "$beside_suite" "$beside_ok"
fi
e2e_summary="e2e: ${passed} passed, ${failed} failed"

# The core and Linux unit tests under the sanitizers, then every fuzz target for a short fixed
# time (README: the longer run). Either failing fails the whole run.
checks_ok=true
if ! wait "$background_build"; then
  echo "== sanitizer and fuzz builds FAILED; the end of build-fuzz/background-build.log:"
  tail -n 60 build-fuzz/background-build.log
  checks_ok=false
else
  phase "sanitizers"
  QOR_ASAN_STEP=run bash scripts/asan.sh || checks_ok=false
  phase "fuzz"
  QOR_FUZZ_NO_BUILD=1 bash scripts/fuzz.sh "${QOR_FUZZ_SECONDS:-30}" || checks_ok=false
fi

phase "all done"
echo "$e2e_summary"
[ "$failed" -eq 0 ] && $checks_ok
