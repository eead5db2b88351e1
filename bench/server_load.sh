#!/usr/bin/env bash
# Load benchmark of xiangqi-server on loopback with wrk: 64 connections against
# "/chess/userinfo" (reads) and "/chess/useraction" (grants), requests/s and p99 latency.
# Not part of ctest. Usage: bench/server_load.sh [SECONDS]   (env: XQ_SERVER=path/to/binary)
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION="${1:-10}"
CONNECTIONS=64
PLAYERS=200
SERVER="${XQ_SERVER:-build/xiangqi-server}"

command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps" >&2; exit 1; }
if [ -z "${XQ_SERVER:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=OFF -DXQ_BENCH=OFF >/dev/null
  cmake --build build --target xiangqi-server -j 2 >/dev/null
fi

WORK="$(mktemp -d)"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill -TERM "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

"$SERVER" --port 0 --db "$WORK/bench.sqlite" >"$WORK/stdout" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q '^listening on' "$WORK/stdout" 2>/dev/null && break; sleep 0.1; done
ADDR="$(sed -n 's/^listening on //p' "$WORK/stdout")"
[ -n "$ADDR" ] || { echo "server did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }
URL="http://$ADDR"

for i in $(seq 1 "$PLAYERS"); do
  curl -fsS -o /dev/null -d "uid=bench-$i&from=bench&version=1" "$URL/chess/regedit"
done

cat >"$WORK/userinfo.lua" <<LUA
math.randomseed(os.time())
request = function()
  return wrk.format("GET", "/chess/userinfo?uid=bench-" .. math.random(1, $PLAYERS) .. "&from=bench&version=1")
end
LUA
cat >"$WORK/useraction.lua" <<LUA
math.randomseed(os.time())
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
request = function()
  local body = "uid=bench-" .. math.random(1, $PLAYERS) ..
      "&from=bench&version=1&type=match_win&video=0&level=" .. math.random(1, 4) .. "&json="
  return wrk.format("POST", "/chess/useraction", headers, body)
end
LUA

run() {
  local name="$1" script="$2"
  local out
  out="$(wrk -t 2 -c "$CONNECTIONS" -d "${DURATION}s" --latency -s "$script" "$URL")"
  local rps p99 errors
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$out")"
  errors="$(awk '/Non-2xx|Socket errors/' <<<"$out")"
  printf '%-20s %10s req/s   p99 %8s   %s\n' "$name" "$rps" "$p99" "${errors:-no errors}"
}

echo "xiangqi-server on $ADDR, $CONNECTIONS connections, ${DURATION}s each, $PLAYERS players"
run "/chess/userinfo" "$WORK/userinfo.lua"
run "/chess/useraction" "$WORK/useraction.lua"
