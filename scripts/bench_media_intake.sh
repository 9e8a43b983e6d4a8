#!/usr/bin/env bash
# Media intake beside the reference tools, measured in the same run: the rate
# converter against `sox ... rate -v` (one hour of 48 kHz mono to 44.1 kHz) and
# the import of one hour of 48 kHz stereo WAV (call to ready) against ffmpeg's
# decode to mono float, with dd and a final fsync for the copy alone. Each round
# runs the reference and ours back to back and prints both with the ratio
# (ours / reference). Not part of CI: ffmpeg and sox are reference tools only.
#
# usage: scripts/bench_media_intake.sh [build dir] [rounds] [work dir]
#   build dir: a Release build with the benchmarks (default build/release)
set -euo pipefail

build=${1:-build/release}
rounds=${2:-3}
work=${3:-${TMPDIR:-/tmp}/dravenil-intake}
rate_bench=$build/bench/dravenil-audio-rate_convert_bench
import_bench=$build/bench/dravenil-session-import_bench

for tool in sox ffmpeg; do
  if ! command -v "$tool" >/dev/null; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
      apt-get install -y sox ffmpeg >/dev/null
    else
      echo "$tool is missing (apt-get install sox ffmpeg)" >&2
      exit 1
    fi
  fi
done
for program in "$rate_bench" "$import_bench"; do
  [ -x "$program" ] || { echo "$program is missing: build the benchmarks in $build" >&2; exit 1; }
done

mkdir -p "$work"
mono=$work/hour-48k-mono.wav
stereo=$work/hour-48k-stereo.wav
[ -s "$mono" ] || sox -n -r 48000 -b 16 -c 1 "$mono" synth 3600 pinknoise vol 0.5
[ -s "$stereo" ] || sox -n -r 48000 -b 16 -c 2 "$stereo" synth 3600 pinknoise vol 0.5

# Seconds a command takes, wall time.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

line() {
  printf '%-34s ours %7.2f s   %-20s %7.2f s   ratio %5.2f\n' "$1" "$2" "$3" "$4" \
    "$(awk -v a="$2" -v b="$4" 'BEGIN { print a / b }')"
}

for round in $(seq 1 "$rounds"); do
  echo "round $round (load $(cut -d' ' -f1-3 /proc/loadavg))"

  sox_s=$(seconds sox "$mono" -r 44100 "$work/sox-out.wav" rate -v)
  rm -f "$work/sox-out.wav"
  ours_rate=$("$rate_bench" "$mono" 44100 1 | awk '/^convert/ { print $3; exit }')
  line "resample 1 h 48 -> 44.1 kHz" "$ours_rate" "sox rate -v" "$sox_s"

  ffmpeg_s=$(seconds ffmpeg -nostdin -hide_banner -loglevel error -i "$stereo" -ac 1 -f f32le -y /dev/null)
  ours_import=$("$import_bench" "$stereo" 0 1 | awk '/^import best/ { print $3 }')
  line "import 1 h 48 kHz stereo WAV" "$ours_import" "ffmpeg -ac 1 f32le" "$ffmpeg_s"

  dd_s=$(seconds dd if="$stereo" of="$work/dd-out" bs=1M conv=fsync)
  rm -f "$work/dd-out"
  printf '%-34s %7.2f s\n' "  (copy with dd, fsync)" "$dd_s"
done
