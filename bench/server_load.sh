#!/usr/bin/env bash
# Load benchmark of xiangqi-server on loopback with wrk, in one run:
#  - reads ("/chess/userinfo") and durable grants ("/chess/useraction": an endgame won, its
#    record replayed, each with its session token and a request id) at 64 connections:
#    requests/s and p99;
#  - nginx serving the same record as a static file at 64 connections, for the ratio (the same
#    requests as the reads, so that wrk's own cost per request is the same on both sides);
#  - 500 slow connections (one header line every 2 s) while normal requests are timed;
#  - a 100 MB header flood on one connection, and the server's memory after it;
#  - kill -9 under grant load while the pruner deletes the earlier runs' answers (the clock
#    moved 8 days on), restart: every acknowledged grant in the ledger, and the audit;
#  - a flood of event reports ("/app/userreport") with players' tokens: how many were taken,
#    and the database's size before and after;
#  - the same reads and grants through nginx (deploy/run-cluster): one process on SQLite, then
#    one and four processes on one PostgreSQL (a throw-away cluster, scripts/test-postgres, with
#    its durable defaults), each followed by the ledger audit.
# Not part of ctest. Usage: bench/server_load.sh [SECONDS]
# env: XQ_SERVER=path/to/binary; XQ_LOAD_ONLY=reads for the reads against nginx alone,
#      XQ_LOAD_ONLY=grants for the grants and the kill -9 run alone;
#      XQ_LOAD_ROUNDS=N to run the reads and nginx (or the grants) N times in turn and print
#      the median;
#      XQ_SERVER_FLAGS="..." more flags for the server.
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION="${1:-10}"
CONNECTIONS=64
PLAYERS=200
SERVER="${XQ_SERVER:-build/xiangqi-server}"
ONLY="${XQ_LOAD_ONLY:-}"
ROUNDS="${XQ_LOAD_ROUNDS:-1}"
EXTRA_FLAGS=(${XQ_SERVER_FLAGS:-})  # e.g. "--io-threads 4", for trials

command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is missing: run scripts/install-deps" >&2; exit 1; }
if [ -z "${XQ_SERVER:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=OFF -DXQ_BENCH=OFF >/dev/null
  cmake --build build --target xiangqi-server -j 4 >/dev/null
fi
NGINX="$(command -v nginx || echo /usr/sbin/nginx)"

WORK="$(mktemp -d)"
SERVER_PID=""
NGINX_PID=""
FRONT_PID=""
PG_DIR=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill -TERM "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  if [ -n "$NGINX_PID" ]; then kill -TERM "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; fi
  if [ -n "$FRONT_PID" ]; then kill -TERM "$FRONT_PID" 2>/dev/null || true; wait "$FRONT_PID" 2>/dev/null || true; fi
  if [ -n "$PG_DIR" ]; then bash scripts/test-postgres stop "$PG_DIR" || true; rm -rf "$PG_DIR"; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

DB="$WORK/bench.sqlite"
start_server() {
  "$SERVER" --port 0 --db "$DB" --register-burst 100000 --max-connections-per-address 4000 "${EXTRA_FLAGS[@]}" "$@" \
    >"$WORK/stdout" 2>>"$WORK/server.log" &
  SERVER_PID=$!
  for _ in $(seq 300); do grep -q "^listening on" "$WORK/stdout" 2>/dev/null && break; sleep 0.1; done
  ADDR="$(sed -n 's/^listening on //p' "$WORK/stdout")"
  [ -n "$ADDR" ] || { echo "server did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }
  URL="http://$ADDR"
}
start_server

# Players and their session tokens, as a Lua table for wrk.
make_tokens() {
  {
    echo "tokens = {"
    for i in $(seq 1 "$PLAYERS"); do
      token="$(curl -fsS -d "uid=bench-$i&from=bench&version=1" "$URL/chess/regedit" |
        python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')"
      echo "  \"$token\","
    done
    echo "}"
  } >"$WORK/tokens.lua"
}
make_tokens
TOKEN1="$(sed -n '2s/.*"\(.*\)".*/\1/p' "$WORK/tokens.lua")"
curl -fsS -H "Authorization: Bearer $TOKEN1" "$URL/chess/userinfo?uid=bench-1&from=bench&version=1" \
  >"$WORK/record.json"

cat >"$WORK/userinfo.lua" <<LUA
dofile("$WORK/tokens.lua")
math.randomseed(os.time())
request = function()
  local i = math.random(1, $PLAYERS)
  return wrk.format("GET", "/chess/userinfo?uid=bench-" .. i .. "&from=bench&version=1",
                    { ["Authorization"] = "Bearer " .. tokens[i] })
end
LUA
cat >"$WORK/useraction.lua" <<LUA
dofile("$WORK/tokens.lua")
-- Request ids: a tag per wrk thread (set from the main state, whose generator is seeded) and a
-- counter.
local counter = 0
math.randomseed(os.time())
setup = function(thread) thread:set("thread_tag", tostring(math.random(1, 1000000000))) end
request = function()
  counter = counter + 1
  local i = math.random(1, $PLAYERS)
  -- Endgame level 1 won in its one move, {"steps":"r,4,5,3,5"}: a claim the server replays.
  local body = "uid=bench-" .. i ..
      "&from=bench&version=1&type=canju_win&video=0&level=1" ..
      "&json=%7B%22steps%22%3A%22r%2C4%2C5%2C3%2C5%22%7D"
  return wrk.format("POST", "/chess/useraction",
                    { ["Content-Type"] = "application/x-www-form-urlencoded",
                      ["Authorization"] = "Bearer " .. tokens[i],
                      ["X-Request-Id"] = "bench-" .. thread_tag .. "-" .. counter },
                    body)
end
LUA

run() {
  local name="$1" url="$2" script="${3:-}"
  local out
  if [ -n "$script" ]; then
    out="$(wrk -t 4 -c "$CONNECTIONS" -d "${DURATION}s" --latency -s "$script" "$url")"
  else
    out="$(wrk -t 4 -c "$CONNECTIONS" -d "${DURATION}s" --latency "$url")"
  fi
  local rps p99 errors
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
  errors="$(awk '/Non-2xx|Socket errors/' <<<"$out" | tr '\n' ' ')"
  printf '%-28s %10s req/s   p99 %8s   %s\n' "$name" "$rps" "$p99" "${errors:-no errors}"
  eval "RPS_${4:-x}=$rps"
}

start_nginx() {
  chmod 755 "$WORK"  # nginx's workers run as another user
  mkdir -p "$WORK/nginx/www/chess" "$WORK/nginx/tmp"
  cp "$WORK/record.json" "$WORK/nginx/www/chess/userinfo"
  NGINX_PORT=$((20000 + RANDOM % 20000))
  cat >"$WORK/nginx/nginx.conf" <<CONF
worker_processes 4;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/tmp; proxy_temp_path $WORK/nginx/tmp;
  fastcgi_temp_path $WORK/nginx/tmp; uwsgi_temp_path $WORK/nginx/tmp; scgi_temp_path $WORK/nginx/tmp;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/nginx/www;
    default_type application/json;
  }
}
CONF
  "$NGINX" -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" 2>"$WORK/nginx/stderr" &
  NGINX_PID=$!
  for _ in $(seq 50); do curl -fsS -o /dev/null "http://127.0.0.1:$NGINX_PORT/chess/userinfo" 2>/dev/null && break; sleep 0.1; done
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "xiangqi-server on $ADDR, $CONNECTIONS connections, ${DURATION}s each, $PLAYERS players"
if [ "$ONLY" = grants ]; then
  GRANTS=()
  for round in $(seq "$ROUNDS"); do
    [ "$ROUNDS" -gt 1 ] && echo "round $round, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    run "grants /chess/useraction" "$URL" "$WORK/useraction.lua" grants
    GRANTS+=("$RPS_grants")
  done
  [ "$ROUNDS" -gt 1 ] &&
    echo "grants/s, median of $ROUNDS rounds: $(printf '%s\n' "${GRANTS[@]}" | median)"
elif [ -x "$NGINX" ]; then
  start_nginx
  # Reads and nginx in turn, ROUNDS times (the machine is noisy): each round's ratio, then the
  # median.
  RATIOS=()
  for round in $(seq "$ROUNDS"); do
    [ "$ROUNDS" -gt 1 ] && echo "round $round, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    run "reads /chess/userinfo" "$URL" "$WORK/userinfo.lua" reads
    run "nginx static record" "http://127.0.0.1:$NGINX_PORT" "$WORK/userinfo.lua" nginx
    RATIOS+=("$(awk -v r="$RPS_reads" -v n="$RPS_nginx" 'BEGIN { printf "%.2f", r / n }')")
    echo "reads / nginx static: ${RATIOS[-1]}"
  done
  if [ "$ROUNDS" -gt 1 ]; then
    echo "reads / nginx static, median of $ROUNDS rounds: $(printf '%s\n' "${RATIOS[@]}" | median)"
  fi
  kill -TERM "$NGINX_PID" 2>/dev/null || true
  wait "$NGINX_PID" 2>/dev/null || true
  NGINX_PID=""
else
  run "reads /chess/userinfo" "$URL" "$WORK/userinfo.lua" reads
  echo "nginx is missing: no static comparison (run scripts/install-deps)"
fi
[ "$ONLY" = reads ] && exit 0
if [ "$ONLY" != grants ]; then
run "grants /chess/useraction" "$URL" "$WORK/useraction.lua" grants

# Slow connections and a header flood, then the server's memory.
python3 - "$ADDR" "$TOKEN1" "$SERVER_PID" <<'PY'
import socket, sys, threading, time
host, port = sys.argv[1].rsplit(":", 1)
port = int(port); token = sys.argv[2]; pid = sys.argv[3]

def rss_mb():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return -1

def timed_request():
    t = time.monotonic()
    s = socket.create_connection((host, port))
    s.sendall(("GET /chess/userinfo?uid=bench-1&from=bench&version=1 HTTP/1.1\r\nHost: x\r\n"
               "Authorization: Bearer " + token + "\r\nConnection: close\r\n\r\n").encode())
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk: break
        data += chunk
    s.close()
    return time.monotonic() - t, data.split(b"\r\n", 1)[0].decode()

slow = []
for _ in range(500):
    s = socket.create_connection((host, port))
    s.sendall(b"GET /chess/userinfo?uid=bench-1 HTTP/1.1\r\nHost: x\r\n")
    slow.append(s)
worst, statuses = 0.0, set()
end = time.monotonic() + 8
while time.monotonic() < end:
    for s in slow:
        try: s.sendall(b"X-Slow: 1\r\n")
        except OSError: pass
    for _ in range(10):
        took, status = timed_request()
        worst = max(worst, took); statuses.add(status)
        time.sleep(0.2)
for s in slow: s.close()
print(f"500 slow connections (a header line every 2 s): normal requests answered {sorted(statuses)}, slowest {worst * 1000:.1f} ms")

before = rss_mb()
s = socket.create_connection((host, port))
s.sendall(b"GET /chess/userinfo?uid=bench-1 HTTP/1.1\r\nHost: x\r\n")
line = b"X-Fill: " + b"a" * 1000 + b"\r\n"
chunk = line * 1000
sent, answer = 0, b""
s.settimeout(10)
try:
    while sent < 100 * 1024 * 1024:
        s.sendall(chunk); sent += len(chunk)
except OSError:
    pass
try:
    answer = s.recv(4096)
except OSError:
    pass
s.close()
time.sleep(0.5)
status = answer.split(b"\r\n", 1)[0].decode() or "(connection closed)"
print(f"header flood: refused with {status} after {sent / 1e6:.1f} MB sent; server memory {before:.1f} MB before, {rss_mb():.1f} MB after")
PY
fi

# kill -9 under grant load, restart, audit. Grants that move beans (a match begun, lost at once,
# its stake back), one connection per wrk thread and one player per connection, so that each
# answer belongs to the thread's last request: every acknowledged request id that moved beans is
# written down, and after the crash each must be in the ledger.
cat >"$WORK/killload.lua" <<LUA
dofile("$WORK/tokens.lua")
local threads = 0
setup = function(thread)
  threads = threads + 1
  thread:set("player", threads)
end
local counter, lastId, lastKind, acked = 0, nil, nil, nil
local cycle = { "match_begin", "match_lose", "video_lose" }
init = function() acked = assert(io.open("$WORK/acked-" .. player, "w")) end
request = function()
  counter = counter + 1
  local room = math.floor((counter - 1) / 3) % 2 + 1
  lastKind = cycle[(counter - 1) % 3 + 1]
  lastId = "kill-" .. player .. "-" .. counter
  return wrk.format("POST", "/chess/useraction",
                    { ["Content-Type"] = "application/x-www-form-urlencoded",
                      ["Authorization"] = "Bearer " .. tokens[player],
                      ["X-Request-Id"] = lastId },
                    "uid=bench-" .. player .. "&from=bench&version=1&type=" .. lastKind ..
                    "&video=0&level=" .. room .. "&json=%7B%22steps%22%3A%22%22%7D")
end
response = function(status, headers, body)
  if status == 200 and lastKind ~= "match_lose" and body:find('"result":"ok"', 1, true) then
    acked:write("bench-" .. player .. " " .. lastId .. "\n")
    acked:flush()
  end
end
LUA
# The server again with its clock 8 days on: the answers the runs above kept for retries are
# past their week, and the pruner deletes them, a batch at a time, under the grants.
kill -TERM "$SERVER_PID"
wait "$SERVER_PID" 2>/dev/null || true
ANSWERS_BEFORE="$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM answers").fetchone()[0])' "$DB")"
start_server --clock-offset-seconds $((8 * 86400))
wrk -t "$CONNECTIONS" -c "$CONNECTIONS" -d 20s -s "$WORK/killload.lua" "$URL" >/dev/null 2>&1 &
WRK_PID=$!
sleep 3
kill -9 "$SERVER_PID"
wait "$SERVER_PID" 2>/dev/null || true
SERVER_PID=""
kill "$WRK_PID" 2>/dev/null || true
wait "$WRK_PID" 2>/dev/null || true
echo "kill -9 under $CONNECTIONS connections of grants, pruning on; the database after it:"
python3 - "$DB" "$WORK" "$ANSWERS_BEFORE" <<'PY'
import glob, hashlib, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
now = db.execute("SELECT count(*) FROM answers").fetchone()[0]
print(f"answers kept for retries: {sys.argv[3]} before the run, {now} after it (the old ones pruned)")
acked = [line.split() for f in glob.glob(sys.argv[2] + "/acked-*") for line in open(f)]
# The ledger keeps request ids as the first half of their SHA-256.
stored = {rid for (rid,) in db.execute("SELECT request_id FROM ledger WHERE request_id != ''")}
missing = [rid for uid, rid in acked if hashlib.sha256(rid.encode()).hexdigest()[:32] not in stored]
print(f"acknowledged grants that moved beans: {len(acked)}, in the ledger: {len(acked) - len(missing)}"
      + (f", MISSING {len(missing)}: {' '.join(missing[:5])}" if missing else " (none lost)"))
PY
"$SERVER" --audit --db "$DB" || echo "AUDIT FAILED"
start_server
echo "restarted: $(curl -fsS -H "Authorization: Bearer $TOKEN1" "$URL/chess/userinfo?uid=bench-1&from=bench&version=1" | python3 -c 'import json,sys; u=json.load(sys.stdin)["user"]; print("bench-1 lose", u["lose"])')"
[ "$ONLY" = grants ] && exit 0

# A flood of event reports with the players' own tokens: each player and the address have an
# allowance, so the database grows by that much and no more.
cat >"$WORK/userreport.lua" <<LUA
dofile("$WORK/tokens.lua")
math.randomseed(os.time())
request = function()
  local i = math.random(1, $PLAYERS)
  return wrk.format("POST", "/app/userreport",
                    { ["Content-Type"] = "application/x-www-form-urlencoded",
                      ["Authorization"] = "Bearer " .. tokens[i] },
                    "tempid=bench-" .. i .. "&event_name=open_app&event_paras=" ..
                    string.rep("x", 1000) .. "&event_paras2=" .. string.rep("y", 1000) ..
                    "&from=bench&version=1")
end
LUA
db_size() { du -cb "$DB" "$DB-wal" 2>/dev/null | tail -1 | cut -f1; }
SIZE_BEFORE="$(db_size)"
EVENTS_BEFORE="$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM events").fetchone()[0])' "$DB")"
out="$(wrk -t 4 -c "$CONNECTIONS" -d "${DURATION}s" -s "$WORK/userreport.lua" "$URL")"
EVENTS_AFTER="$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM events").fetchone()[0])' "$DB")"
echo "userreport flood: $(awk '/^Requests\/sec:/ {print $2}' <<<"$out") req/s for ${DURATION}s," \
  "$((EVENTS_AFTER - EVENTS_BEFORE)) reports stored (the rest refused);" \
  "database $((SIZE_BEFORE / 1048576)) MB before, $(($(db_size) / 1048576)) MB after"

# Behind nginx: the front of deploy/, with its per-address limits opened wide (every wrk
# connection comes from one address).
front_bench() {
  local name="$1" n="$2" db="$3" work="$WORK/front-${1// /-}"
  mkdir -p "$work"
  FRONT_RATE=1000000 FRONT_BURST=1000000 FRONT_CONNECTIONS=60000 \
    SERVER_FLAGS="--register-burst 100000" XQ_SERVER="$SERVER" \
    bash deploy/run-cluster "$n" "$db" "$work" >"$work/run.out" 2>&1 &
  FRONT_PID=$!
  for _ in $(seq 300); do [ -s "$work/front" ] && break; kill -0 "$FRONT_PID" 2>/dev/null || break; sleep 0.1; done
  [ -s "$work/front" ] || { echo "$name: the front did not start" >&2; cat "$work/run.out" >&2; return 1; }
  URL="http://$(cat "$work/front")"
  make_tokens
  run "$name reads" "$URL" "$WORK/userinfo.lua" reads
  run "$name grants" "$URL" "$WORK/useraction.lua" grants
  kill -TERM "$FRONT_PID"
  wait "$FRONT_PID" 2>/dev/null || true
  FRONT_PID=""
  printf '%-28s ' "$name audit"
  "$SERVER" --audit --db "$db" || echo "AUDIT FAILED"
}

if [ ! -x "$NGINX" ]; then
  echo "nginx is missing: no runs behind the front (run scripts/install-deps)"
  exit 0
fi
echo "behind nginx (deploy/nginx.conf.in), $CONNECTIONS connections, ${DURATION}s each"
front_bench "sqlite x1" 1 "$WORK/front.sqlite"
if ! ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
  echo "PostgreSQL is missing: no runs on it (run scripts/install-deps)"
  exit 0
fi
PG_DIR="$(mktemp -d /tmp/xq-pg-XXXXXX)"
bash scripts/test-postgres start "$PG_DIR"
PG_URL="$(cat "$PG_DIR/url")"
for n in 1 4; do
  psql -q "$PG_URL" -c "CREATE DATABASE bench_$n"
  front_bench "postgresql x$n" "$n" "${PG_URL/\/postgres\?//bench_$n?}"
done
