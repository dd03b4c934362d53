#!/usr/bin/env bash
# The desktop client measured as a user meets it, whole process, beside its anchors in the same
# run, at 1 000, 10 000 and 100 000 lines (one area, so the tree lists every line):
#   - login: from the login window's click to the main window's tree painted with every line, in
#     the real qorclient process (a probe preloaded into it types, clicks and watches the paints;
#     the one-second pause of the main window's first show is left out), against curl doing the
#     same three exchanges (discovery, account check, line list) against the same back end;
#   - start: launch to the login window's first paint, against launch to the first paint of a
#     separate bare-window program that shows the same Chinese text. The rounds start the client
#     as a user does every day, with the stores a first run created (that run logs in too, so
#     the rounds find what a login leaves: the remembered account, the language); the first
#     start, which also creates the stores, is measured once per size on its own;
#   - memory: resident memory one second after the filled tree, against that bare window one
#     second after its first paint;
#   - re-sort of all tree nodes by delay at the three sizes (catalogue_bench);
#   - the HTTP client choice: the bare window doing the three exchanges after its first paint,
#     once through libcurl and once through Qt's network module: start, memory, exchange time.
# Runs are interleaved client, curl, bare window, so that a change in the machine's load falls
# on all three alike; medians are printed, with the load average before and after.
# Usage: bash scripts/bench-client.sh [rounds]   (default 5; SIZES="1000 10000" to choose sizes)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
sizes=${SIZES:-"1000 10000 100000"}
build=build
targets="qorclient qor-backend qor_login_probe bare_chinese_window http_choice_curl http_choice_qt catalogue_bench"
cmake --preset default >/dev/null
# shellcheck disable=SC2086
if ! build_log=$(ninja -C "$build" -j2 $targets 2>&1); then
  printf '%s\n' "$build_log" | grep -E -A5 'FAILED|error' >&2
  exit 1
fi
for tool in curl python3 md5sum; do
  command -v "$tool" >/dev/null || { echo "bench-client: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
# CLIENT names another build of the client to measure the same way (an older one, say).
client=${CLIENT:-$build/programs/qorclient/qorclient}
backend=$build/backend/qor-backend
probe=$(realpath "$build/bench/libqor_login_probe.so")
bare=$build/bench/bare_chinese_window
http_curl=$build/bench/http_choice_curl
http_qt=$build/bench/http_choice_qt

work=$(mktemp -d /tmp/qor-bench-client.XXXXXX)
backend_pid=""
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

md5() { printf '%s' "$1" | md5sum | cut -c1-32; }
pair=$(md5 "benchbench123")
token=$(md5 "$(md5 "$pair" | cut -c11-32)" | cut -c1-8)
results=$work/results.tsv
first_starts=$work/first.tsv
: >"$results"
: >"$first_starts"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

launch_ns() { date +%s%N; }
field() { sed -n "s/^$1=//p" "$2" | head -1; }

for lines in $sizes; do
  dir=$work/$lines
  mkdir -p "$dir"
  python3 - "$dir/lines.tsv" "$lines" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "w", encoding="utf-8") as out:
    for i in range(count):
        server = "10.%d.%d.%d" % (i // 65536 % 256, i // 256 % 256, i % 256)
        out.write("\t".join(["香港", "香港线路%d" % i, "HK line %d" % i, server,
                             "%d%%" % (50 + i % 50), str(i % 2), "1"]) + "\n")
PY
  db=$dir/bench.db
  "$backend" area add --db "$db" --name "香港" >/dev/null
  "$backend" line import --db "$db" --file "$dir/lines.tsv" >/dev/null
  "$backend" account add --db "$db" --user bench --password bench123 --days 30 >/dev/null
  rm -f "$dir/port"
  "$backend" serve --db "$db" --listen 127.0.0.1:0 --port-file "$dir/port" --threads 8 >/dev/null &
  backend_pid=$!
  for _ in $(seq 100); do [ -s "$dir/port" ] && break; sleep 0.1; done
  host=127.0.0.1:$(cat "$dir/port")
  printf 'discovery_host=%s\ndiscovery_host_fallback=%s\naccount_host_fallback=%s\naccount_windows_host_fallback=%s\nbanner_host=%s\n' \
    "$host" "$host" "$host" "$host" "$host" >"$dir/deployment.ini"
  pages=http://$host/sysadmin/useradmin

  # Round 0 is the first start: no stores yet, so it creates them. Every later round starts with
  # the stores it and the rounds before left, as a user's client starts every day.
  rm -rf "$dir/config" "$dir/system"
  for round in $(seq 0 "$rounds"); do
    QOR_BENCH_LAUNCH_NS=$(launch_ns) QOR_BENCH_LINES=$lines QOR_BENCH_USER=bench \
      QOR_BENCH_PASSWORD=bench123 QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe \
      timeout 120 "$client" --deployment "$dir/deployment.ini" --dialup sim \
      --config-dir "$dir/config" --system-dir "$dir/system" >"$dir/client.out" 2>"$dir/client.err" || true
    if ! grep -q '^login_ms=' "$dir/client.out"; then
      echo "bench-client: the client did not fill its tree ($lines lines):" >&2
      cat "$dir/client.out" "$dir/client.err" >&2
      exit 1
    fi
    if [ "$round" = 0 ]; then
      printf '%s\t%s\n' "$lines" "$(field start_ms "$dir/client.out")" >>"$first_starts"
      continue
    fi
    # curl: the same three exchanges in one process, the connection reused as it may be; the
    # sum of curl's own times of the exchanges, its process start left out as the client's is.
    curl_ms=$(curl -s -w '%{time_total}\n' -o /dev/null "$pages/netcheckqor66.php" \
      --next -s -w '%{time_total}\n' -o /dev/null -d 'UserID=bench&Upassword=bench123' "$pages/usercheckqor66.php" \
      --next -s -w '%{time_total}\n' -o "$dir/list.txt" "$pages/vpnlistqor66.php?viewstr=$token&&viewuser=bench" |
      awk '{ s += $1 } END { printf "%.2f", s * 1000 }')
    [ -s "$dir/list.txt" ] || { echo "bench-client: curl got no line list" >&2; exit 1; }
    QOR_BENCH_LAUNCH_NS=$(launch_ns) QT_QPA_PLATFORM=offscreen "$bare" >"$dir/bare.out" 2>/dev/null
    for choice in curl qt; do
      program=http_$choice
      QOR_BENCH_LAUNCH_NS=$(launch_ns) QT_QPA_PLATFORM=offscreen QOR_BENCH_PAGES=$pages \
        QOR_BENCH_LIST_QUERY="viewstr=$token&&viewuser=bench" "${!program}" >"$dir/$choice.out" 2>/dev/null
      [ "$(field list_bytes "$dir/$choice.out")" -gt 0 ] ||
        { echo "bench-client: the $choice exchanges got no line list" >&2; exit 1; }
    done
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$lines" \
      "$(field login_ms "$dir/client.out")" "$curl_ms" \
      "$(field start_ms "$dir/client.out")" "$(field start_ms "$dir/bare.out")" \
      "$(field rss_kib "$dir/client.out")" "$(field rss_kib "$dir/bare.out")" \
      "$(field click_to_main_window_ms "$dir/client.out")" "$(field first_show_fill_ms "$dir/client.out")" \
      "$(field start_ms "$dir/curl.out")" "$(field rss_kib "$dir/curl.out")" "$(field exchanges_ms "$dir/curl.out")" \
      "$(field start_ms "$dir/qt.out")" "$(field rss_kib "$dir/qt.out")" "$(field exchanges_ms "$dir/qt.out")" >>"$results"
  done
  kill "$backend_pid"
  wait "$backend_pid" 2>/dev/null || true
  backend_pid=""
done

"$build/bench/catalogue_bench" --benchmark_filter='Sort' --benchmark_format=json \
  --benchmark_out="$work/sort.json" --benchmark_out_format=json >/dev/null

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$results" "$work/sort.json" "$rounds" "$first_starts" "$load_before" "$load_after" <<'PY'
import json, statistics, sys
rows = [l.split("\t") for l in open(sys.argv[1]).read().splitlines()]
first = {int(n): float(ms) for n, ms in (l.split("\t") for l in open(sys.argv[4]).read().splitlines())}
by = {}
for r in rows:
    by.setdefault(int(r[0]), []).append([float(x) for x in r[1:]])
def med(n, i):
    return statistics.median(v[i] for v in by[n])
def ratio(n, a, b):
    return statistics.median(v[a] / v[b] for v in by[n])
print("whole process, medians of %s interleaved rounds; load average before %s, after %s"
      % (sys.argv[3], sys.argv[5], sys.argv[6]))
print("| what | lines | client | anchor, same run | ratio | target |")
print("|---|---|---|---|---|---|")
for n in sorted(by):
    print("| login, click to filled tree | %d | %.1f ms (main window up %.1f, tree fill %.1f) | curl, three exchanges: %.1f ms | %.2f | <= 2 (100 000: <= 3) |"
          % (n, med(n, 0), med(n, 6), med(n, 7), med(n, 1), ratio(n, 0, 1)))
for n in sorted(by):
    print("| start to login window painted, everyday (stores there) | %d | %.1f ms | bare window, same Chinese text: %.1f ms | %.2f | <= 1.2 |"
          % (n, med(n, 2), med(n, 3), ratio(n, 2, 3)))
for n in sorted(by):
    print("| start to login window painted, first start (stores created; one run) | %d | %.1f ms | bare window: %.1f ms | %.2f | |"
          % (n, first[n], med(n, 3), first[n] / med(n, 3)))
for n in sorted(by):
    print("| resident memory after login | %d | %.1f MiB | bare window: %.1f MiB | %.2f | <= 1.25 |"
          % (n, med(n, 4) / 1024, med(n, 5) / 1024, ratio(n, 4, 5)))
sizes = sorted(by)
for a, b in zip(sizes, sizes[1:]):
    per_line = (med(b, 4) - med(a, 4)) * 1024 / (b - a) / 1000
    print("| memory per listed line, %d to %d | | %.2f KB | | | <= 0.2 KB |" % (a, b, per_line))
sort = {}
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    name, arg = b["name"].split("/")[:2]
    sort[(name, int(arg))] = b["cpu_time"]
for n in (1000, 10000, 100000):
    print("| re-sort all nodes by delay | %d | %.2f ms | stable sort of as many integers: %.2f ms | %.2f | |"
          % (n, sort[("BM_SortTreeByDelay", n)], sort[("BM_StableSortIntegers", n)],
             sort[("BM_SortTreeByDelay", n)] / sort[("BM_StableSortIntegers", n)]))
print("| re-sort growth, 100 000 vs 10 000 | | %.1fx | | | <= 12x |"
      % (sort[("BM_SortTreeByDelay", 100000)] / sort[("BM_SortTreeByDelay", 10000)]))
print()
print("HTTP client choice: the bare window doing the three exchanges after its first paint")
print("| lines | bare window start / memory | libcurl: start, memory, exchanges | Qt network: start, memory, exchanges |")
print("|---|---|---|---|")
for n in sorted(by):
    print("| %d | %.1f ms / %.1f MiB | %.1f ms, %.1f MiB, %.1f ms | %.1f ms, %.1f MiB, %.1f ms |"
          % (n, med(n, 3), med(n, 5) / 1024, med(n, 8), med(n, 9) / 1024, med(n, 10),
             med(n, 11), med(n, 12) / 1024, med(n, 13)))
PY
