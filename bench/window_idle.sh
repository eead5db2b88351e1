#!/usr/bin/env bash
# The game in a real window left idle: the share of one core it takes over a stretch of
# seconds, its resident memory, and its start-up time to the first frame shown. Runs itself
# under xvfb-run when there is no display.
# usage: [SETTLE=seconds] bench/window_idle.sh [xiangqi binary] [seconds] [game flags...]
# SETTLE (3 s) is left for the start before measuring. On a first start of the day the
# sign-in dialog opens over home a second in, and 5 s later plays a rewarded video by itself
# when the desktop host fills one: XIANGQI_HOST_FILL_RATE=0 SETTLE=5 measures the dialog as it
# stays open.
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
sleep "${SETTLE:-3}"
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
t0=$(cpu); s0=$(date +%s.%N)
# Resident memory sampled through the stretch: a cache that keeps growing while nothing
# changes shows as a gap between the least and the most.
least=$(rss); most=$least
end=$(awk -v a="$s0" -v s="$SECONDS_IDLE" 'BEGIN { printf "%.3f", a + s }')
while awk -v e="$end" -v n="$(date +%s.%N)" 'BEGIN { exit !(n + 0.5 < e) }'; do
  sleep 0.5
  r=$(rss)
  least=$(( r < least ? r : least )); most=$(( r > most ? r : most ))
done
sleep "$(awk -v e="$end" -v n="$(date +%s.%N)" 'BEGIN { d = e - n; printf "%.3f", (d > 0 ? d : 0) }')"
t1=$(cpu); s1=$(date +%s.%N)
rss=$(rss)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill "$pid"
wait "$pid" 2>/dev/null || true
awk -v t="$((t1 - t0))" -v k="$ticks" -v a="$s0" -v b="$s1" \
  'BEGIN { printf "idle cpu: %.1f %% of one core over %.1f s\n", 100 * t / k / (b - a), b - a }'
echo "memory: ${rss} kB resident, ${least}-${most} kB while idle, ${hwm} kB peak"
grep -o 'first frame shown [0-9]* ms after start, [0-9]* ms of CPU' "$log" || echo "first frame: not reported"
