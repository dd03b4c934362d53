# Starts qor-backend with the demo data on a free loopback port and writes a deployment file
# that points the client at it. Source it, then: start_demo_backend BACKEND WORKDIR
# Sets demo_backend_pid and demo_port; writes WORKDIR/deployment.ini and WORKDIR/seed.txt (the demo
# accounts and cards).
start_demo_backend() {
  local backend=$1 work=$2
  "$backend" seed-demo --db "$work/demo.db" >"$work/seed.txt"
  "$backend" serve --db "$work/demo.db" --listen 127.0.0.1:0 \
    --deployment deploy/qor-deployment.ini --port-file "$work/port" >/dev/null &
  demo_backend_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  demo_port=$(cat "$work/port")
  sed -e "s/^discovery_host=.*/discovery_host=127.0.0.1:$demo_port/" \
      -e "s/^discovery_host_fallback=.*/discovery_host_fallback=127.0.0.1:$demo_port/" \
      -e "s/^account_host_fallback=.*/account_host_fallback=127.0.0.1:$demo_port/" \
      -e "s/^account_windows_host_fallback=.*/account_windows_host_fallback=127.0.0.1:$demo_port/" \
      -e "s/^banner_host=.*/banner_host=127.0.0.1:$demo_port/" \
      deploy/qor-deployment.ini > "$work/deployment.ini"
}
