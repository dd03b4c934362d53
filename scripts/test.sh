#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: installs packages, builds, runs CTest.
# Extra suites that need root (network namespaces) skip themselves when not root.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
cmake --preset default >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600

# Long end-to-end suites live in scripts/e2e/*.sh; each prints its own case lines. Every suite
# runs even when an earlier one failed, so one run shows all that is wrong.
passed=0
failed=0
for suite in scripts/e2e/*.sh; do
  [ -e "$suite" ] || continue
  echo "== ${suite}"
  if bash "$suite"; then
    passed=$((passed + 1))
  else
    echo "== ${suite}: FAILED"
    failed=$((failed + 1))
  fi
done
echo "e2e: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
