#!/usr/bin/env bash
# Speed and memory of recording, against ffmpeg's own command line on the same frames.
#
#   bench/capture/run.sh [BUILD]     (default: build; needs Debian's ffmpeg and GNU time)
#
# The busy minute is the sample magazine's tour script (vkmag-tool tour --script-only), cut
# at 60 s of video (3600 frames at 60 per second), intro included, with the lens on and the
# pointer moving every other frame (every frame differs from the one before). Prints:
#   - x2 .mp4 with the defaults (H.264 + AAC), x1 lossless .mkv (FFV1 + FLAC) and x2 .webm
#     (VP9 + Opus): seconds, times real time, peak RSS;
#   - the whole tour with /noanim (the lens still: most frames repeat the one before), as
#     the tour records it (.mp4) and lossless;
#   - ffmpeg's command line encoding the same frames (decoded from the lossless file of the
#     same size and piped in raw, so only the encoding process is measured) with the same
#     settings, and the reader's speed against it;
#   - peak RSS of a 10-minute x2 .mp4 recording against the 1-minute one (skipped with
#     VKMAG_BENCH_SHORT=1).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
magazine=$build/magazine
work=$(mktemp -d /tmp/vkmag-bench-capture.XXXXXX)
trap 'rm -rf "$work"' EXIT
command -v ffmpeg >/dev/null || { echo "bench: ffmpeg is not installed (scripts/install-deps)"; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is not installed"; exit 1; }

# A script cut at FRAMES presented frames (the tour's own pacing, repeated when short).
cut_script() {  # FRAMES OUT
  "$build/vkmag-tool" tour "$magazine" "$work/tour.mp4" --script-only --seconds-per-page "${3:-3}" >/dev/null 2>&1
  awk -v limit="$1" '!/^#/ && $1 < limit' "$work/tour.script" > "$2"
  echo "$1 close" >> "$2"
}

# Runs a command; prints wall seconds and peak RSS in KiB.
measure() {  # LABEL VIDEO_SECONDS CMD...
  local label=$1 length=$2; shift 2
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  read -r wall rss < "$work/time"
  awk -v l="$label" -v w="$wall" -v r="$rss" -v s="$length" \
    'BEGIN { printf "%-44s %7.2f s  %6.1fx real time  peak RSS %7.1f MiB\n", l, w, s / w, r / 1024 }'
}

cut_script 3600 "$work/cut.script"
# The pointer on the move: every other frame, along the bottom of the page.
{
  grep -v ' close$' "$work/cut.script"
  for f in $(seq 2 2 3598); do echo "$f move $((40 + f % 560)) $((300 + f % 40))"; done
  echo "3600 close"
} | sort -n -s -k1,1 > "$work/walk.script"
reader=("$build/vkmag" --headless --dir "$magazine" --script "$work/walk.script")
echo "60 s busy walk-through, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
measure "x2 .mp4 (libx264 + aac, defaults)" 60 "${reader[@]}" --scale 2 --record "$work/walk2.mp4"
mp4=$wall
measure "x1 .mkv lossless (ffv1 + flac)" 60 "${reader[@]}" --scaling nearest --record "$work/walk1.mkv"
mkv=$wall
measure "x2 .webm (vp9 + opus)" 60 "${reader[@]}" --scale 2 --record "$work/walk2.webm"
webm=$wall
measure "x2 .mkv lossless (the frames for ffmpeg)" 60 "${reader[@]}" --scale 2 --record "$work/walk2.mkv"
measure "reader alone, no recording" 60 "${reader[@]}"

# The whole tour as vkmag-tool tour records it: /noanim, scale 1.
"$build/vkmag-tool" tour "$magazine" "$work/tour.mp4" --script-only --seconds-per-page 3 >/dev/null 2>&1
tour_frames=$(awk '!/^#/ {n = $1} END {print n}' "$work/tour.script")
tour_seconds=$(awk -v n="$tour_frames" 'BEGIN {printf "%.2f", n / 60}')
tour=("$build/vkmag" --headless --dir "$magazine" --script "$work/tour.script" /noanim)
measure "tour /noanim .mp4 ($tour_seconds s)" "$tour_seconds" "${tour[@]}" --record "$work/tour.mp4"
tour_mp4=$wall
measure "tour /noanim .mkv lossless" "$tour_seconds" "${tour[@]}" --scaling nearest \
  --record "$work/tour1.mkv"

# ffmpeg's command line on the same frames: decoded in one process, encoded in another.
frames() {  # FILE
  ffmpeg -v error -i "$1" -map 0:v -f rawvideo -pix_fmt bgr0 -
}
raw=(-f rawvideo -pix_fmt bgr0 -r 60)
cli() {  # LABEL FRAMES SIZE READER_WALL OUT ENCODER_OPTIONS...
  local label=$1 from=$2 size=$3 ours=$4 out=$5; shift 5
  frames "$from" | /usr/bin/time -f '%e %M' -o "$work/cli" \
    ffmpeg -v error -y "${raw[@]}" -s "$size" -i - "$@" "$out"
  read -r wall rss < "$work/cli"
  awk -v l="$label" -v w="$wall" -v r="$rss" -v o="$ours" 'BEGIN {
    printf "%-44s %7.2f s  %6.1fx real time  peak RSS %7.1f MiB  reader %.2fx its speed\n", l, w, 60 / w, r / 1024, w / o }'
}
cli "ffmpeg CLI x2 libx264 (same frames)" "$work/walk2.mkv" 1280x960 "$mp4" "$work/cli.mp4" \
  -c:v libx264 -pix_fmt yuv420p -preset fast -crf 22
cli "ffmpeg CLI x1 ffv1 (same frames)" "$work/walk1.mkv" 640x480 "$mkv" "$work/cli.mkv" \
  -c:v ffv1 -level 3 -slices 16 -slicecrc 1 -g 1 -threads 8
cli "ffmpeg CLI x2 vp9 (same frames)" "$work/walk2.mkv" 1280x960 "$webm" "$work/cli.webm" \
  -c:v libvpx-vp9 -pix_fmt yuv420p -crf 28 -b:v 0 -deadline realtime -cpu-used 6 -row-mt 1 \
  -threads 8
echo "goals: x2 .mp4 >= 8x, x1 .mkv >= 16x, x2 .webm >= 4x real time, each >= 2x ffmpeg's CLI;"
echo "       the /noanim tour .mp4 >= 20x real time (here $(awk -v s="$tour_seconds" -v w="$tour_mp4" 'BEGIN {printf "%.1fx", s / w}'))"

# Peak RSS against the length: 1 minute and 10 minutes of the same kind of walk-through.
if [ "${VKMAG_BENCH_SHORT:-0}" = 1 ]; then echo "10-minute recording skipped (VKMAG_BENCH_SHORT=1)"; exit 0; fi
cut_script 36000 "$work/long.script" 40
measure "x2 .mp4, 10 minutes" 600 "$build/vkmag" --headless --dir "$magazine" \
  --script "$work/long.script" --scale 2 --record "$work/long.mp4"
