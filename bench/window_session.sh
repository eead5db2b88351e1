#!/usr/bin/env bash
# A long session in the real window: the game with its local server (scripts/run-local) in a
# 540 x 960 window, driven by a real pointer (xdotool) through every screen and dialog of home
# for CYCLES cycles. Prints, per screen, the share of one core the game takes while it stands
# open and still, and its resident memory; per cycle, the memory when back on home.
# Runs itself under Xvfb when there is no display; needs xdotool (and ImageMagick's import
# for SHOTS and to see a native ad's close button).
# usage: [CYCLES=3] [MEASURE=seconds] [SHOTS=folder] bench/window_session.sh [xiangqi binary]
# MEASURE (3 s) is the stretch each screen is measured over, after SETTLE (1.5 s) for its
# opening tweens. SHOTS keeps a screenshot of each screen of the first cycle there. The desktop
# host fills every ad (XIANGQI_HOST_FILL_RATE=1), so the sign-in dialog of the first start plays
# its rewarded video by itself, over the dialog.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build/xiangqi}")
CYCLES=${CYCLES:-3}
MEASURE=${MEASURE:-3}
SETTLE=${SETTLE:-1.5}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
command -v xdotool >/dev/null || { echo "window_session: needs xdotool" >&2; exit 2; }
data=$(mktemp -d)
runner=""
cleanup() {
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$runner" ]; then kill "$runner" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT
# WRAP runs the game under a tool (WRAP="heaptrack -o /tmp/one-cycle" profiles its heap).
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${WRAP:-}" "$BIN" >"$data/game"
chmod +x "$data/game"
XIANGQI_DATA_DIR=$data XIANGQI_GAME=$data/game XIANGQI_HOST_FILL_RATE=1 \
  XIANGQI_HOST_VIDEO_SECONDS=20 scripts/run-local >"$data/run.log" 2>&1 &
runner=$!
pid=""
for _ in $(seq 300); do
  pid=$(pgrep -n -f "^$BIN( |\$)" || true)
  if [ -n "$pid" ]; then break; fi
  sleep 0.1
done
[ -n "$pid" ] || { echo "window_session: the game did not start" >&2; cat "$data/run.log" >&2; exit 1; }
win=$(xdotool search --sync --pid "$pid" --name '^Xiangqi$' | head -n 1)
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
cycle=0
# Taps at a point of the 540 x 960 window, as a finger would.
tap() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.3; }
back() { xdotool key --window "$win" Escape; sleep 1; }
# Whether the window's pixel at x y is the red of a close button.
red() {
  local hex
  hex=$(import -window "$win" png:- | convert - +repage -crop "1x1+$1+$2" -depth 8 txt:- |
    grep -o '#[0-9A-Fa-f]\{6\}')
  (($(printf '%d' "0x${hex:1:2}") > 176 && $(printf '%d' "0x${hex:3:2}") < 96))
}
# Measures the screen as it stands after SETTLE: CPU over MEASURE seconds, resident memory.
measure() {
  local name=$1 t0 t1 s0 s1
  sleep "$SETTLE"
  if [ -n "${SHOTS:-}" ] && [ "$cycle" -le 1 ]; then
    mkdir -p "$SHOTS" && import -window "$win" "$SHOTS/$(printf '%02d' "$shot")_$name.png"
    shot=$((shot + 1))
  fi
  t0=$(cpu); s0=$(date +%s.%N)
  sleep "$MEASURE"
  t1=$(cpu); s1=$(date +%s.%N)
  awk -v c="$cycle" -v n="$name" -v t="$((t1 - t0))" -v k="$ticks" -v a="$s0" -v b="$s1" \
    -v r="$(rss)" 'BEGIN { printf "cycle %3d  %-22s cpu %5.2f %%  rss %6.1f MB\n", c, n,
      100 * t / k / (b - a), r / 1024 }'
}
shot=0

# The first start: consent, then the sign-in dialog opens by itself and plays its video.
sleep 5
tap 365 581                                 # consent: 同意
measure "sign-in (first start)"
sleep 2.5
measure "video over sign-in"
tap 50 55                                   # closes the video
sleep 1
tap 175 602                                 # no video for the claim
tap 269 672                                 # claims the sign-in
sleep 1.5
tap 270 545                                 # takes the reward
sleep 1
tap 493 76                                  # closes the dialog
measure home
first=$(rss)
echo "home after the first start: $((first / 1024)) MB"
# Each screen of home: its name ("-": not measured), the point that opens it (0 0: none), and
# how it closes (the back key, a tap, or none).
screens=(
  "sign-in 59 896 tap:493,76"
  "leaderboard 165 896 back"
  "settings 480 896 back"
  "player-card 142 72 back"
  "offline-earnings 122 691 back"
  "spin 269 693 back"
  "rooms 160 559 back"
  "categories 379 559 none"
  "level-map 160 280 none"
  "level-tools 270 805 back"
  "level-table 0 0 back"
  "leave-dialog 0 0 tap:364,580"
  "interstitial 0 0 none"
  "- 0 0 back"
  "- 0 0 back"
  "- 0 0 native-ad"
)
for cycle in $(seq 1 "$CYCLES"); do
  for s in "${screens[@]}"; do
    read -r name x y close <<<"$s"
    if [ "$x" != 0 ]; then tap "$x" "$y"; fi
    if [ "$name" != - ]; then measure "$name"; else sleep 1; fi
    case $close in
      back) back ;;
      tap:*) IFS=, read -r cx cy <<<"${close#tap:}" && tap "$cx" "$cy" && sleep 1 ;;
      # Leaving the categories may show a native ad, which stays until closed.
      native-ad) if red 473 428; then tap 473 428 && sleep 1 && back; fi ;;
    esac
  done
  sleep 1
  r=$(rss)
  echo "cycle $cycle: home at $((r / 1024)) MB resident ($(((r - first) / 1024)) MB over the first home)"
done
if [ -n "${SHOTS:-}" ]; then import -window "$win" "$SHOTS/$(printf '%02d' "$shot")_end.png"; fi
