#!/usr/bin/env bash
# Line-list throughput of qor-backend for a 10 000-line catalogue, beside nginx serving the same
# bytes as a static file, both on loopback and measured with wrk in the same run. wrk opens as
# many connections as each server serves at once (8), so none waits the run out in a queue, and
# both servers close a kept-alive connection after the same 100 requests; a second pass sends
# `Connection: close`, a new connection for every request. On a shared 2-core machine one pass
# swings by a factor of two with the load, so the passes are repeated in rounds, each server
# beside the other in every round, and the medians are compared; the CPU time a request costs is
# printed beside them, the server's own and with wrk's (less swayed by the load than requests/s).
# Usage: bash scripts/bench-backend.sh [seconds] [rounds]   (default 5 per pass, 3 rounds)
#   QOR_BACKEND=PATH measures another build of qor-backend (an older one, for a before/after).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
rounds=${2:-3}
# The load generator and the static server are for this benchmark only; nginx's service stays off.
source scripts/lib/install_packages.sh
install_packages_quietly wrk nginx-light curl python3
# The back end answers on this many threads; nginx's two workers are given the same number of
# connections.
server_threads=8
connections=$server_threads
# The back end's own bound on requests per kept-alive connection, and its idle limit.
keepalive_requests=100
backend=${QOR_BACKEND:-build/backend/qor-backend}
if [ ! -x "$backend" ] && [ -z "${QOR_BACKEND:-}" ]; then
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

nginx_url="http://127.0.0.1:$nginx_port/vpnlist.txt"
# CPU time (user + system, in clock ticks) of the back end and of nginx's workers.
ticks() {
  local total=0 pid fields
  for pid in "$@"; do
    read -r -a fields < <(cut -d' ' -f14,15 "/proc/$pid/stat")
    total=$((total + fields[0] + fields[1]))
  done
  echo "$total"
}
nginx_workers=$(pgrep -P "$nginx_pid" | tr '\n' ' ')
hz=$(getconf CLK_TCK)
# One pass: "requests/s server-cpu-ms client-cpu-ms", CPU per request, for the server whose
# processes are named first. On loopback part of a reply's cost (the receiving end's TCP) is
# counted to whichever process happens to push the packets, so the sum with wrk's own CPU is the
# fair measure of the work a reply costs the machine.
pass() {
  local pids=$1 before after out requests
  shift
  # shellcheck disable=SC2086
  before=$(ticks $pids)
  # `times` ends with the CPU time of the subshell's children: wrk.
  out=$(timeout $((seconds + 20)) wrk -t2 -c"$connections" -d"${seconds}s" "$@"; times)
  # shellcheck disable=SC2086
  after=$(ticks $pids)
  requests=$(echo "$out" | awk '/ requests in / {print $1}')
  echo "$out" | awk -v t=$((after - before)) -v n="$requests" -v hz="$hz" '
    /Requests\/sec/ {rate = $2}
    END {
      split($1 " " $2, c, /[ms ]+/)
      printf "%s %.3f %.3f\n", rate, t * 1000.0 / hz / n, (c[1] * 60 + c[2] + c[3] * 60 + c[4]) * 1000.0 / n
    }'
}
results="$work/results"
: > "$results"
# Interleaved, so that a change in the machine's load falls on both servers alike.
for round in $(seq "$rounds"); do
  echo "backend keep $(pass "$backend_pid" "$list_url")" >> "$results"
  echo "nginx keep $(pass "$nginx_workers" "$nginx_url")" >> "$results"
  echo "backend close $(pass "$backend_pid" -H "Connection: close" "$list_url")" >> "$results"
  echo "nginx close $(pass "$nginx_workers" -H "Connection: close" "$nginx_url")" >> "$results"
done

echo "line list: $bytes bytes, 10000 lines; wrk -t2 -c$connections -d${seconds}s, $server_threads server threads;" \
  "$rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$results" "$keepalive_requests" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def of(server, mode, column):
    return [float(r[column]) for r in rows if r[0] == server and r[1] == mode]
for mode, title in (("keep", "kept alive (at most %s requests a connection):" % sys.argv[2]),
                    ("close", "Connection: close:")):
    print(title)
    for server, name in (("backend", "qor-backend line list:"), ("nginx", "nginx static file:    ")):
        rps, cpu, client = of(server, mode, 2), of(server, mode, 3), of(server, mode, 4)
        total = [a + b for a, b in zip(cpu, client)]
        print("  %s median %.0f requests/s (passes: %s), CPU a request %.3f ms, with wrk's %.3f ms" %
              (name, statistics.median(rps), " ".join("%.0f" % r for r in rps), statistics.median(cpu),
               statistics.median(total)))
    ratio = statistics.median(of("backend", mode, 2)) / statistics.median(of("nginx", mode, 2))
    print("  ratio of medians: %.2f" % ratio)
PY
