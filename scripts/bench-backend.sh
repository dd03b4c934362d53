#!/usr/bin/env bash
# Line-list throughput of qor-backend for a 10 000-line catalogue, beside nginx serving the same
# bytes as a static file, both on loopback and measured with wrk in the same run. wrk opens as
# many connections as each server serves at once (8), so none waits the run out in a queue, and
# both servers close a kept-alive connection after the same 100 requests; a second pass sends
# `Connection: close`, a new connection for every request.
# Usage: bash scripts/bench-backend.sh [seconds]   (default 5 per pass)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
# The load generator and the static server are for this benchmark only; nginx's service stays off.
source scripts/lib/install_packages.sh
install_packages_quietly wrk nginx-light curl python3
# The back end answers on this many threads; nginx's two workers are given the same number of
# connections.
server_threads=8
connections=$server_threads
# The back end's own bound on requests per kept-alive connection, and its idle limit.
keepalive_requests=100
backend=build/backend/qor-backend
if [ ! -x "$backend" ]; then
  cmake --preset default >/dev/null
  cmake --build build -j2 --target qor-backend
fi
for tool in wrk nginx curl python3 md5sum; do
  command -v "$tool" >/dev/null || { echo "bench-backend: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/qor-bench.XXXXXX)
chmod 755 "$work"
backend_pid=""
nginx_pid=""
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# 20 areas of 500 lines each, Chinese names as a provider would have them.
python3 - "$work/lines.tsv" <<'PY'
import sys
areas = ["华东电信", "华南电信", "华北网通", "东北网通", "西南电信", "西北电信", "华中电信", "中转加速",
         "香港线路", "台湾线路", "日本线路", "韩国线路", "美国线路", "欧洲线路", "新加坡线路", "澳洲线路",
         "教育网", "移动线路", "铁通线路", "长城宽带"]
with open(sys.argv[1], "w", encoding="utf-8") as out:
    n = 0
    for a, area in enumerate(areas):
        for i in range(500):
            n += 1
            server = "127.%d.%d.%d" % (a + 1, i // 250, i % 250 + 1)
            out.write("\t".join([area, "%s%04d" % (area, i + 1), "Line %05d" % n, server,
                                 "%d%%" % (n * 7 % 100), str(n % 2), str(n % 9)]) + "\n")
PY
db="$work/bench.db"
for area in $(cut -f1 "$work/lines.tsv" | uniq); do
  "$backend" area add --db "$db" --name "$area" >/dev/null
done
"$backend" line import --db "$db" --file "$work/lines.tsv"
"$backend" account add --db "$db" --user bench --password bench123 --days 30 >/dev/null

"$backend" serve --db "$db" --listen 127.0.0.1:0 --port-file "$work/port" --threads "$server_threads" >/dev/null &
backend_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

md5() { printf '%s' "$1" | md5sum | cut -c1-32; }
pair=$(md5 "benchbench123")
token=$(md5 "$(md5 "$pair" | cut -c11-32)" | cut -c1-8)
list_url="http://127.0.0.1:$port/sysadmin/useradmin/vpnlistqor66.php?viewstr=$token&&viewuser=bench"
curl -sf -o "$work/vpnlist.txt" "$list_url"
bytes=$(stat -c %s "$work/vpnlist.txt")
[ "$bytes" -gt 0 ] || { echo "bench-backend: empty line list" >&2; exit 1; }

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/logs"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
daemon off;
events { worker_connections 256; }
http {
  access_log off;
  keepalive_requests $keepalive_requests;
  keepalive_timeout 5s;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location / { root $work; default_type text/html; }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/vpnlist.txt" && break; sleep 0.1; done

rps() { timeout $((seconds + 20)) wrk -t2 -c"$connections" -d"${seconds}s" "$@" | awk '/Requests\/sec/ {print $2}'; }
nginx_url="http://127.0.0.1:$nginx_port/vpnlist.txt"
# Interleaved, so that a change in the machine's load falls on both servers alike.
backend_rps=$(rps "$list_url")
nginx_rps=$(rps "$nginx_url")
backend_close_rps=$(rps -H "Connection: close" "$list_url")
nginx_close_rps=$(rps -H "Connection: close" "$nginx_url")

echo "line list: $bytes bytes, 10000 lines; wrk -t2 -c$connections -d${seconds}s, $server_threads server threads"
echo "kept alive (at most $keepalive_requests requests a connection):"
echo "  qor-backend line list: $backend_rps requests/s"
echo "  nginx static file:     $nginx_rps requests/s"
python3 -c "print('  ratio: %.2f' % ($backend_rps / $nginx_rps))"
echo "Connection: close:"
echo "  qor-backend line list: $backend_close_rps requests/s"
echo "  nginx static file:     $nginx_close_rps requests/s"
python3 -c "print('  ratio: %.2f' % ($backend_close_rps / $nginx_close_rps))"
