#!/usr/bin/env bash
# The game in a real window left idle: the share of one core it takes over a stretch of
# seconds, its resident memory, and its start-up time to the first frame shown. Runs itself
# under xvfb-run when there is no display.
# usage: bench/window_idle.sh [xiangqi binary] [seconds] [game flags...]
set -euo pipefail
BIN=${1:-build/xiangqi}
SECONDS_IDLE=${2:-10}
shift $(( $# > 2 ? 2 : $# )) || true
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$BIN" "$SECONDS_IDLE" "$@"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$BIN" "$@" 2>"$log" &
pid=$!
# Settle: first frame, textures, the scene's opening tweens.
sleep 3
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(cpu); s0=$(date +%s.%N)
sleep "$SECONDS_IDLE"
t1=$(cpu); s1=$(date +%s.%N)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill "$pid"
wait "$pid" 2>/dev/null || true
awk -v t="$((t1 - t0))" -v k="$ticks" -v a="$s0" -v b="$s1" \
  'BEGIN { printf "idle cpu: %.1f %% of one core over %.1f s\n", 100 * t / k / (b - a), b - a }'
echo "memory: ${rss} kB resident, ${hwm} kB peak"
grep -o 'first frame shown [0-9]* ms after start, [0-9]* ms of CPU' "$log" || echo "first frame: not reported"
