#!/usr/bin/env bash
# How the SQLite database grows with grants: N grants (match wins, each with its session token
# and a request id) at 64 connections on a fresh file, then the file's size, the bytes of each
# table and the bytes per grant; then the server again with its clock 8 days on, once the pruner
# is done, the bytes still in use (SQLite reuses freed pages; the file does not shrink).
# Not part of ctest. Usage: bench/server_growth.sh [GRANTS]   (default 1000000)
# env: XQ_SERVER=path/to/binary (default build/xiangqi-server, built in Release).
set -euo pipefail
cd "$(dirname "$0")/.."

GRANTS="${1:-1000000}"
PLAYERS=200
SERVER="${XQ_SERVER:-build/xiangqi-server}"
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps" >&2; exit 1; }
if [ -z "${XQ_SERVER:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=OFF -DXQ_BENCH=OFF >/dev/null
  cmake --build build --target xiangqi-server -j 4 >/dev/null
fi
WORK="$(mktemp -d)"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill -TERM "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
DB="$WORK/growth.sqlite"
start_server() {
  "$SERVER" --port 0 --db "$DB" --register-burst 100000 --max-connections-per-address 4000 "$@" \
    >"$WORK/stdout" 2>>"$WORK/server.log" &
  SERVER_PID=$!
  for _ in $(seq 100); do grep -q '^listening on' "$WORK/stdout" 2>/dev/null && break; sleep 0.1; done
  URL="http://$(sed -n 's/^listening on //p' "$WORK/stdout")"
}
stop_server() {
  kill -TERM "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}
sql() { python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' "$DB" "$1"; }

start_server
{
  echo "tokens = {"
  for i in $(seq 1 "$PLAYERS"); do
    curl -fsS -d "uid=growth-$i&from=bench&version=1" "$URL/chess/regedit" |
      python3 -c 'import json,sys; print("  \"" + json.load(sys.stdin)["token"] + "\",")'
  done
  echo "}"
} >"$WORK/tokens.lua"
cat >"$WORK/grant.lua" <<LUA
dofile("$WORK/tokens.lua")
local counter = 0
math.randomseed(os.time())
setup = function(thread) thread:set("tag", tostring(math.random(1, 1000000000))) end
request = function()
  counter = counter + 1
  local i = math.random(1, $PLAYERS)
  return wrk.format("POST", "/chess/useraction",
                    { ["Content-Type"] = "application/x-www-form-urlencoded",
                      ["Authorization"] = "Bearer " .. tokens[i],
                      ["X-Request-Id"] = "growth-" .. tag .. "-" .. counter },
                    "uid=growth-" .. i .. "&from=bench&version=1&type=match_win&video=0&level=1&json=")
end
LUA
# In rounds of 10 s until the answers kept for retries (one per grant) reach GRANTS.
while [ "$(sql 'SELECT count(*) FROM answers')" -lt "$GRANTS" ]; do
  wrk -t 4 -c 64 -d 10s -s "$WORK/grant.lua" "$URL" >/dev/null
done
stop_server
DONE="$(sql 'SELECT count(*) FROM answers')"

report() {
  python3 - "$DB" "$1" "$DONE" <<'PY'
import os, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
grants = int(sys.argv[3])
page = db.execute("PRAGMA page_size").fetchone()[0]
pages = db.execute("PRAGMA page_count").fetchone()[0]
free = db.execute("PRAGMA freelist_count").fetchone()[0]
used = (pages - free) * page
print(f"{sys.argv[2]}: {grants} grants, file {os.path.getsize(sys.argv[1]) / 1e6:.1f} MB, "
      f"in use {used / 1e6:.1f} MB, {used / grants:.0f} bytes per grant")
try:
    rows = db.execute("SELECT name, sum(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC").fetchall()
    print("  " + ", ".join(f"{n} {b / 1e6:.1f} MB" for n, b in rows if b > 1e5))
except sqlite3.Error:
    pass
PY
}
report "after the grants"
# A week and a day later the answers are past any retry: the pruner deletes them.
start_server --clock-offset-seconds $((8 * 86400))
for _ in $(seq 600); do [ "$(sql 'SELECT count(*) FROM answers')" -eq 0 ] && break; sleep 1; done
stop_server
report "8 days later, pruned"
