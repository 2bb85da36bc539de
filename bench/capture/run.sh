#!/usr/bin/env bash
# Speed and memory of recording, against ffmpeg's own command line on the same frames.
#
#   bench/capture/run.sh [BUILD]     (default: build; needs Debian's ffmpeg and GNU time)
#
# The walk-through is the sample magazine's tour script (vkmag-tool tour --script-only),
# cut at 60 s of video (3600 frames at 60 per second), intro included, recorded as the tour
# records it (the lens moving: nearly every frame differs). Prints:
#   - x2 .mp4 with the defaults (H.264 + AAC): seconds, times real time, peak RSS;
#   - x1 lossless .mkv (FFV1 + FLAC): the same;
#   - both again with /noanim (the lens still: most frames repeat the one before);
#   - ffmpeg's command line encoding the same frames (decoded from the lossless x2 file and
#     piped in raw, so only the encoding process is measured) with the same settings;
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

cut_script 3600 "$work/walk.script"
reader=("$build/vkmag" --headless --dir "$magazine" --script "$work/walk.script")
echo "60 s sample walk-through, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
measure "x2 .mp4 (libx264 + aac, defaults)" 60 "${reader[@]}" --scale 2 --record "$work/walk2.mp4"
measure "x1 .mkv lossless (ffv1 + flac)" 60 "${reader[@]}" --scaling nearest --record "$work/walk1.mkv"
measure "x2 .mp4, /noanim" 60 "${reader[@]}" /noanim --scale 2 --record "$work/still2.mp4"
measure "x1 .mkv lossless, /noanim" 60 "${reader[@]}" /noanim --scaling nearest \
  --record "$work/still1.mkv"
measure "x2 .mkv lossless (the frames for ffmpeg)" 60 "${reader[@]}" --scale 2 --record "$work/walk2.mkv"
measure "reader alone, no recording" 60 "${reader[@]}"

# ffmpeg's command line on the same frames: decoded in one process, encoded in another.
frames() {  # FILE SIZE
  ffmpeg -v error -i "$1" -map 0:v -f rawvideo -pix_fmt bgr0 - 
}
raw=(-f rawvideo -pix_fmt bgr0 -r 60)
cli_mp4() {
  frames "$work/walk2.mkv" | /usr/bin/time -f '%e %M' -o "$work/cli" \
    ffmpeg -v error -y "${raw[@]}" -s 1280x960 -i - -c:v libx264 -pix_fmt yuv420p "$work/cli.mp4"
  read -r wall rss < "$work/cli"
  awk -v w="$wall" -v r="$rss" 'BEGIN { printf "%-44s %7.2f s  %6.1fx real time  peak RSS %7.1f MiB\n", "ffmpeg CLI x2 libx264 (same frames)", w, 60 / w, r / 1024 }'
}
cli_ffv1() {
  frames "$work/walk1.mkv" | /usr/bin/time -f '%e %M' -o "$work/cli" \
    ffmpeg -v error -y "${raw[@]}" -s 640x480 -i - -c:v ffv1 -level 3 -slices 16 -slicecrc 1 -g 1 \
    -threads 8 "$work/cli.mkv"
  read -r wall rss < "$work/cli"
  awk -v w="$wall" -v r="$rss" 'BEGIN { printf "%-44s %7.2f s  %6.1fx real time  peak RSS %7.1f MiB\n", "ffmpeg CLI x1 ffv1 (same frames)", w, 60 / w, r / 1024 }'
}
cli_mp4
cli_ffv1

# Peak RSS against the length: 1 minute and 10 minutes of the same kind of walk-through.
if [ "${VKMAG_BENCH_SHORT:-0}" = 1 ]; then echo "10-minute recording skipped (VKMAG_BENCH_SHORT=1)"; exit 0; fi
cut_script 36000 "$work/long.script" 40
measure "x2 .mp4, 10 minutes" 600 "$build/vkmag" --headless --dir "$magazine" \
  --script "$work/long.script" --scale 2 --record "$work/long.mp4"
