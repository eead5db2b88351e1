#!/usr/bin/env bash
# Synthesises the game's sound clips into assets/sounds/ (22050 Hz, mono, 16-bit WAV) and writes
# assets/sounds/sounds.json. Needs sox and espeak-ng (scripts/install-deps).
# sox runs with -R so noise is repeatable: regenerating gives the same files.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/assets/sounds
for tool in sox soxi espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make_sounds: $tool missing; run scripts/install-deps" >&2; exit 1; }
done
# espeak-ng names its Mandarin voice cmn in current releases and zh in older ones.
VOICE=cmn
espeak-ng --voices=cmn | grep -q ' cmn ' || VOICE=zh

# -R everywhere: dither and noise repeat, so regenerating gives identical files
sox() { command sox -R "$@"; }

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"
rm -f "$OUT"/*.wav

OFMT=(-r 22050 -c 1 -b 16 -e signed-integer)
# a fresh scratch file each call (called in $(...), so no counter can be kept)
tmp() { mktemp -p "$TMP" --suffix=.wav; }

# gen FILE LENGTH SYNTH-ARGS... [-- EFFECTS...]: one synthesised layer.
gen() {
  local f=$1 len=$2; shift 2
  local synth=() fx=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do synth+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; fx=("$@"); }
  # headroom first: filters on full-scale noise would clip; every clip is normalised at the end
  sox -R -n "${OFMT[@]}" "$f" synth "$len" "${synth[@]}" gain -6 "${fx[@]}"
}

# mix OUT IN...: sums layers (sox -m scales each input down, norm brings the level back).
mix() {
  local o=$1; shift
  if [ $# -eq 1 ]; then cp "$1" "$o"; else sox -R -m "$@" "${OFMT[@]}" "$o"; fi
}

# finish NAME IN [PEAK_DB]: final level and format into assets/sounds.
finish() {
  sox -R "$2" -r 22050 -c 1 -b 16 -e signed-integer "$OUT/$1.wav" norm "${3:--1}"
}

# A wooden knock: a short filtered noise crack over a decaying resonant body.
knock() { # OUT CRACK_HZ BODY_HZ LEN
  local o=$1 crack=$2 body=$3 len=$4 a b c
  a=$(tmp); b=$(tmp); c=$(tmp)
  gen "$a" 0.05 pinknoise -- bandpass "$crack" 1.2q fade l 0 0.05 0.048 gain 6
  gen "$b" "$len" sine "$body" -- fade l 0.002 "$len" "$(echo "$len - 0.004" | bc -l)"
  gen "$c" "$len" sine "$(echo "$body * 0.47" | bc -l)" -- fade l 0.002 "$len" "$(echo "$len - 0.004" | bc -l)" gain -4
  mix "$o" "$a" "$b" "$c"
}

# A drum hit: a falling low sine with a muffled noise attack.
drum() { # OUT FROM_HZ TO_HZ
  local o=$1 a b
  a=$(tmp); b=$(tmp)
  gen "$a" 0.35 sine "$2:$3" -- fade l 0.002 0.35 0.34
  gen "$b" 0.06 brownnoise -- lowpass 900 fade l 0 0.06 0.058
  mix "$o" "$a" "$b"
}

# A plucked string note, the sound of the melodies.
pluck() { # OUT HZ LEN
  gen "$1" "$3" pluck "$2" -- fade l 0.003 "$3" 0.05
}

tone() { # OUT TYPE HZ LEN
  gen "$1" "$4" "$2" "$3" -- fade h 0.005 "$4" 0.03
}

# sequence OUT STEP FILE...: plays the files one after another, STEP seconds apart.
sequence() {
  local o=$1 step=$2; shift 2
  local parts=() i=0 f p
  for f in "$@"; do
    p=$(tmp)
    sox "$f" "$p" pad "$(echo "$i * $step" | bc -l)" 0
    parts+=("$p"); i=$((i + 1))
  done
  mix "$o" "${parts[@]}"
}

# ---- table sounds
k=$(tmp); knock "$k" 1900 430 0.12; finish put "$k" -2
k=$(tmp); knock "$k" 2600 520 0.16
k2=$(tmp); knock "$k2" 1400 300 0.14
k3=$(tmp); sequence "$k3" 0.025 "$k" "$k2"; finish chi "$k3" -0.5
k=$(tmp); knock "$k" 3200 900 0.07
c=$(tmp); gen "$c" 0.06 sine 700:1000 -- fade h 0.005 0.06 0.03 gain -10
s=$(tmp); mix "$s" "$k" "$c"; finish select "$s" -3

# capture animation: a rising swoosh that ends in a hard knock
w=$(tmp); gen "$w" 0.34 pinknoise -- highpass 500 lowpass 4000 flanger fade p 0.3 0.34 0.03
k=$(tmp); knock "$k" 2600 480 0.2
kp=$(tmp); sox "$k" "$kp" pad 0.3 0
c=$(tmp); mix "$c" "$w" "$kp"; finish chi2 "$c" -0.5

# ---- interface sounds
b=$(tmp); gen "$b" 0.06 sine 1500:900 -- fade l 0.002 0.06 0.055; finish button "$b" -3
e1=$(tmp); gen "$e1" 0.12 square 185 -- lowpass 1400 fade h 0.005 0.12 0.03
e2=$(tmp); gen "$e2" 0.16 square 140 -- lowpass 1400 fade h 0.005 0.16 0.05
e=$(tmp); sequence "$e" 0.14 "$e1" "$e2"; finish error "$e" -7
t1=$(tmp); gen "$t1" 0.05 sine 1100 -- fade l 0.001 0.05 0.045
t2=$(tmp); gen "$t2" 0.01 whitenoise -- highpass 3000 fade l 0 0.01 0.009 gain -6
t=$(tmp); mix "$t" "$t1" "$t2"; finish time "$t" -3

# coins: three bright metallic pings
coin() { local o=$1 a b; a=$(tmp); b=$(tmp)
  gen "$a" 0.25 sine "$2" -- fade l 0.001 0.25 0.24
  gen "$b" 0.2 sine "$(echo "$2 * 1.5" | bc -l)" -- fade l 0.001 0.2 0.19 gain -5
  mix "$o" "$a" "$b"; }
c1=$(tmp); coin "$c1" 2637; c2=$(tmp); coin "$c2" 3136; c3=$(tmp); coin "$c3" 3520
c=$(tmp); sequence "$c" 0.07 "$c1" "$c2" "$c3"; finish dou "$c" -2

# danger: two alternating warning beeps, twice
d1=$(tmp); tone "$d1" square 880 0.14; d2=$(tmp); tone "$d2" square 660 0.14
d=$(tmp); sequence "$d" 0.17 "$d1" "$d2" "$d1" "$d2"
d3=$(tmp); sox "$d" "$d3" lowpass 2500; finish danger "$d3" -8

# di: a soft beep with silence after it, so it loops as a steady pulse
di=$(tmp); gen "$di" 0.16 sine 880 -- fade h 0.01 0.16 0.04 gain -6 pad 0 0.84; finish di "$di" -8

# a gong: inharmonic partials with a slow decay
gong() { local o=$1 a b c; a=$(tmp); b=$(tmp); c=$(tmp)
  gen "$a" 1.6 sine 196 -- fade l 0.005 1.6 1.55 tremolo 5 20
  gen "$b" 1.2 sine 287 -- fade l 0.005 1.2 1.15 gain -4
  gen "$c" 0.8 sine 443 -- fade l 0.005 0.8 0.75 gain -8
  mix "$o" "$a" "$b" "$c"; }
g=$(tmp); gong "$g"
dr=$(tmp); drum "$dr" 130 55
st=$(tmp); mix "$st" "$dr" "$g"; st2=$(tmp); sox "$st" "$st2" reverb 40; finish start "$st2" -1
# kaiju: a short drum roll into the gong
r=$(tmp); sequence "$r" 0.12 "$dr" "$dr" "$dr"
gp=$(tmp); sox "$g" "$gp" pad 0.36 0
kj=$(tmp); mix "$kj" "$r" "$gp"; kj2=$(tmp); sox "$kj" "$kj2" reverb 40; finish kaiju "$kj2" -1
# jian: a sword's ring with a short swipe before it
j1=$(tmp); gen "$j1" 0.12 pinknoise -- highpass 2000 fade p 0.1 0.12 0.02
j2=$(tmp); gen "$j2" 0.7 sine 2400 -- fade l 0.001 0.7 0.68
j3=$(tmp); gen "$j3" 0.5 sine 3710 -- fade l 0.001 0.5 0.48 gain -6
j23=$(tmp); mix "$j23" "$j2" "$j3"; j4=$(tmp); sox "$j23" "$j4" pad 0.1 0
j=$(tmp); mix "$j" "$j1" "$j4"; finish jian "$j" -2

# the two unused effect slots: a drum hit each
e0=$(tmp); drum "$e0" 120 50; finish effect0 "$e0" -1
e1=$(tmp); drum "$e1" 200 90; finish effect1 "$e1" -1

# ---- win and lose (C major pentatonic)
notes=()
for f in 523.25 659.26 783.99; do p=$(tmp); pluck "$p" "$f" 0.3; notes+=("$p"); done
l=$(tmp); pluck "$l" 1046.5 0.9; notes+=("$l")
a=$(tmp); sequence "$a" 0.11 "${notes[@]}"
h1=$(tmp); tone "$h1" triangle 1046.5 0.6; h2=$(tmp); tone "$h2" triangle 1318.5 0.6
h=$(tmp); mix "$h" "$h1" "$h2"; hp=$(tmp); sox "$h" "$hp" pad 0.33 0 gain -6
wn=$(tmp); mix "$wn" "$a" "$hp"; wn2=$(tmp); sox "$wn" "$wn2" reverb 35; finish win "$wn2" -1
notes=()
for f in 392.00 329.63 293.66; do p=$(tmp); pluck "$p" "$f" 0.45; notes+=("$p"); done
l=$(tmp); gen "$l" 1.0 triangle 261.63:246.94 -- fade h 0.01 1.0 0.5; notes+=("$l")
ls=$(tmp); sequence "$ls" 0.26 "${notes[@]}"; ls2=$(tmp); sox "$ls" "$ls2" reverb 40; finish lose "$ls2" -2

# ---- tactic calls: Mandarin speech, lowered a little, with a drum under it
say() { # NAME TEXT
  local v=$(tmp) v2=$(tmp) dr=$(tmp) m=$(tmp)
  espeak-ng -v "$VOICE" -s 140 -p 45 -a 180 -w "$v" "$2"
  sox -R "$v" -r 22050 -c 1 -b 16 "$v2" silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse \
    gain -6 pitch -150 bass +4 reverb 30 norm -1 pad 0.05 0.1
  drum "$dr" 110 45
  mix "$m" "$v2" "$dr"
  finish "$1" "$m" -1
}
say effect2 "双炮"
say effect3 "双车错"
say effect4 "将军"
say effect5 "困毙"
say effect6 "绝杀"

# ---- background music: a quiet pentatonic plucked melody over a drone, 32 s, seamless
BEAT=0.5
# C D E G A in two octaves; 0 is a rest
declare -A HZ=([C4]=261.63 [D4]=293.66 [E4]=329.63 [G4]=392.00 [A4]=440.00
               [C5]=523.25 [D5]=587.33 [E5]=659.26 [G5]=783.99 [A5]=880.00
               [C3]=130.81 [G2]=98.00 [A2]=110.00 [E3]=164.81 [D3]=146.83)
MELODY=(E5 0 D5 E5  G5 0 E5 D5  C5 0 A4 C5  D5 0 0 0
        A4 C5 D5 0  E5 0 D5 C5  A4 0 G4 A4  C5 0 0 0
        G5 0 A5 G5  E5 0 D5 E5  G5 0 E5 D5  C5 0 D5 0
        E5 D5 C5 0  A4 0 C5 A4  G4 0 A4 C5  D5 0 C5 0)
BASS=(C3 A2 D3 G2  A2 E3 D3 G2  C3 E3 A2 D3  A2 G2 D3 C3)
parts=()
for note in "${MELODY[@]}"; do
  p=$(tmp)
  if [ "$note" = 0 ]; then sox -R -n "${OFMT[@]}" "$p" trim 0 $BEAT
  else pluck "$p" "${HZ[$note]}" $BEAT; fi
  parts+=("$p")
done
mel=$(tmp); sox "${parts[@]}" "$mel" lowpass 3500
parts=()
for note in "${BASS[@]}"; do
  p=$(tmp); gen "$p" 2.0 sine "${HZ[$note]}" -- fade h 0.3 2.0 0.6 gain -2; parts+=("$p")
done
bass=$(tmp); sox "${parts[@]}" "$bass"
song=$(tmp); mix "$song" "$mel" "$bass"
# the reverb tail past the end is folded back onto the start, so the loop has no seam
LEN=$(soxi -D "$song")
wet=$(tmp); sox "$song" "$wet" pad 0 3 reverb 50 50 100
body=$(tmp); tail=$(tmp); sox "$wet" "$body" trim 0 "$LEN"; sox "$wet" "$tail" trim "$LEN"
loop=$(tmp); sox -R -m -v 1 "$body" -v 1 "$tail" "${OFMT[@]}" "$loop"
finish bgm "$loop" -14

# ---- manifest
{
  echo '{"sounds": {'
  first=1
  for f in "$OUT"/*.wav; do
    name=$(basename "$f" .wav)
    [ $first -eq 1 ] || echo ','
    first=0
    printf '  "%s": {"file": "%s.wav", "duration": %.3f}' "$name" "$name" "$(soxi -D "$f")"
  done
  echo
  echo '}}'
} > "$OUT/sounds.json"
echo "make_sounds: $(ls "$OUT"/*.wav | wc -l) clips, $(du -sh "$OUT" | cut -f1) in $OUT"
