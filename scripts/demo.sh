#!/usr/bin/env bash
# The demo: installs what is needed, builds the two programs it runs, starts a local qor-backend
# with demo data on a loopback port and opens the client against it with the simulated dial-up
# service. Its settings (the remembered login, preferences) stay in a demo folder of their own,
# so a second run finds them again and the user's own settings are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
usage: bash scripts/demo.sh [--scenario FILE] [--folder DIR]
  --scenario FILE  how the simulated dial-up answers each line's server
                   (default scripts/demo-dial-scenario.txt; scripts/demo-failures-scenario.txt
                   has lines that refuse the password, never answer or drop)
  --folder DIR     where the demo keeps its settings (default ~/.config/qorclient-demo)
The demo opens a window: run it in a desktop session (or under xvfb-run).
USAGE
}

scenario=scripts/demo-dial-scenario.txt
folder=${XDG_CONFIG_HOME:-$HOME/.config}/qorclient-demo
while [ $# -gt 0 ]; do
  case $1 in
    --scenario) [ $# -ge 2 ] || { usage >&2; exit 2; }; scenario=$2; shift 2 ;;
    --folder) [ $# -ge 2 ] || { usage >&2; exit 2; }; folder=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "demo: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
[ -r "$scenario" ] || { echo "demo: cannot read the scenario $scenario" >&2; exit 2; }
scenario=$(realpath "$scenario")
# Said before the first build, which takes minutes: without a display there is nothing to show.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display: the client opens a window. Run it in a desktop session, or as" >&2
  echo "      xvfb-run -a bash scripts/demo.sh" >&2
  exit 1
fi

bash scripts/setup.sh
cmake --preset default >/dev/null
echo "Building qor-backend and qorclient (the first run takes several minutes)..."
cmake --build build -j"$(nproc)" --target qor-backend qorclient

if [ ! -x build/backend/qor-backend ] || [ ! -x build/programs/qorclient/qorclient ]; then
  echo "The demo needs qor-backend and qorclient; this build has not got them yet." >&2
  exit 1
fi

mkdir -p "$folder/config" "$folder/system"
chmod 700 "$folder"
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

echo "Demo back end on 127.0.0.1:$port."
cat "$work/seed.txt"
echo "Dial-up: simulated, answering as $scenario says."
echo "Demo settings: $folder"
build/programs/qorclient/qorclient --deployment "$work/deployment.ini" --dialup sim \
  --scenario "$scenario" --config-dir "$folder/config" --system-dir "$folder/system"
