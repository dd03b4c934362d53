#!/usr/bin/env bash
# The demo: installs what is needed, builds, starts a local qor-backend with demo data on a
# loopback port and opens the client against it with the simulated dial-up service.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build build -j"$(nproc)"

if [ ! -x build/backend/qor-backend ] || [ ! -x build/programs/qorclient/qorclient ]; then
  echo "The demo needs qor-backend and qorclient; this build has not got them yet." >&2
  exit 1
fi

work=$(mktemp -d /tmp/qor-demo.XXXXXX)
backend_pid=""
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/lib/demo_backend.sh
start_demo_backend build/backend/qor-backend "$work"
backend_pid=$demo_backend_pid
port=$demo_port

echo "Demo back end on 127.0.0.1:$port. Log in as demo / demo123."
build/programs/qorclient/qorclient --deployment "$work/deployment.ini" --dialup sim \
  --config-dir "$work/config" --system-dir "$work/system"
