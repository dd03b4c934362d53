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

build/backend/qor-backend seed-demo --db "$work/demo.db"
build/backend/qor-backend serve --db "$work/demo.db" --listen 127.0.0.1:0 \
  --deployment deploy/qor-deployment.ini --port-file "$work/port" &
backend_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
sed -e "s/^discovery_host=.*/discovery_host=127.0.0.1:$port/" \
    -e "s/^discovery_host_fallback=.*/discovery_host_fallback=127.0.0.1:$port/" \
    -e "s/^account_host_fallback=.*/account_host_fallback=127.0.0.1:$port/" \
    -e "s/^account_windows_host_fallback=.*/account_windows_host_fallback=127.0.0.1:$port/" \
    -e "s/^banner_host=.*/banner_host=127.0.0.1:$port/" \
    deploy/qor-deployment.ini > "$work/deployment.ini"

echo "Demo back end on 127.0.0.1:$port. Log in as demo / demo123."
build/programs/qorclient/qorclient --deployment "$work/deployment.ini" --dialup sim \
  --config-dir "$work/config" --system-dir "$work/system"
