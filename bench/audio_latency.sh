#!/usr/bin/env bash
# What is heard against what is seen, as a user would have it: the reader plays the intro
# of a magazine whose intro song strikes once on each row the intro waits for, into a
# PulseAudio null sink of a private server started here; the sink's monitor is recorded
# with the monotonic clock and the reader logs each presented frame on the same clock
# ($VKMAG_FRAME_LOG). Each cover must land within one frame (16.7 ms) after its strike.
#
# usage: bench/audio_latency.sh [BUILD_DIR]   (exit 0 ok, 1 outside the bound, 77 skipped)
# Needs pulseaudio, pulseaudio-utils (pactl), python3 and Xvfb (or a $DISPLAY).
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "audio latency: skipped: $*"; exit 77; }
# Under CTest it is a timing measurement among builds and tests: only when asked.
if [ -n "${CTEST_INTERACTIVE_DEBUG_MODE+x}${DASHBOARD_TEST_FROM_CTEST+x}" ] && [ "${VKMAG_AUDIO_BENCH:-0}" != 1 ]; then
  skip "a timing measurement; run it with VKMAG_AUDIO_BENCH=1 on a quiet machine"
fi
for tool in pulseaudio pactl python3 Xvfb; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (Debian: pulseaudio, pulseaudio-utils, xvfb)"
done
python3 -c 'import ctypes; ctypes.CDLL("libpulse-simple.so.0")' 2>/dev/null ||
  skip "libpulse-simple.so.0 is not there"
[ -x "$build/vkmag" ] && [ -x "$build/bench_latency_magazine" ] ||
  skip "$build/vkmag or $build/bench_latency_magazine is not built"

work=$(mktemp -d /tmp/vkmag-latency.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${KEEP:-}" ] && echo "audio latency: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# A sound server of our own: its own runtime folder, a null sink, nothing else.
mkdir -p "$work/pulse" "$work/home"
export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse" HOME="$work/home"
export PULSE_SERVER="unix:$work/pulse/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  --log-target=file:"$work/pulse.log" \
  -L "module-null-sink sink_name=bench rate=44100" \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || skip "the PulseAudio server would not start (see its log)"

# A display: the caller's, else an Xvfb of our own on a free number.
if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

"$build/bench_latency_magazine" "$work/mag" || exit 1
python3 "$here/audio/monitor_record.py" bench.monitor 30 "$work/heard" &
recorder=$!
pids+=($recorder)
sleep 0.5

XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=pulseaudio VKMAG_FRAME_LOG="$work/frames" \
  "$build/vkmag" --dir "$work/mag" </dev/null >"$work/reader.out" 2>&1 &
reader=$!
pids+=($reader)
# The intro is 64 + 4 rows of 120 ms after its start; frame 25 ends it.
for _ in $(seq 200); do
  [ -f "$work/frames" ] && [ "$(wc -l <"$work/frames")" -ge 26 ] && break
  sleep 0.1
done
sleep 0.3
latency=$(pactl list sinks 2>/dev/null | grep -m1 -i 'latency:' | sed 's/^[[:space:]]*//')
kill -TERM "$reader" 2>/dev/null
wait "$reader" 2>/dev/null
kill -TERM "$recorder" 2>/dev/null
wait "$recorder" 2>/dev/null
[ -n "$latency" ] && echo "audio latency: the null sink reported $latency"
if grep -q "vkmag:" "$work/reader.out"; then sed 's/^/reader: /' "$work/reader.out"; fi
python3 "$here/audio/latency_report.py" "$work/heard" "$work/frames"
