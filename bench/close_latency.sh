#!/usr/bin/env bash
# How long the reader's process lives after a close: Ctrl+Q, Alt+F4 and the window manager's
# close button (WM_DELETE_WINDOW), in the intro, on the main screen and during the end
# picture. Prints one line per case with the median and the worst of RUNS runs, in ms from
# the moment the close was sent to the moment the process had ended. The goal is 200 ms.
#
# Usage: bench/close_latency.sh [BUILD_DIR] [RUNS]   (needs an X display, xdotool, python3)
set -u
build=${1:-build}
runs=${2:-5}
reader=$build/vkmag
magazine=$build/magazine
[ -n "${DISPLAY:-}" ] || { echo "close_latency: no X display (set DISPLAY, e.g. to an Xvfb)"; exit 0; }
for tool in xdotool python3; do
  command -v $tool >/dev/null || { echo "close_latency: skipped, no $tool"; exit 0; }
done
[ -x "$reader" ] && [ -d "$magazine" ] || { echo "close_latency: build the reader and the magazine first"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# WM_DELETE_WINDOW through Xlib; prints the moment it was flushed, in ns.
cat > "$tmp/wm_close.py" <<'PY'
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(XEvent)]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
ev = XEvent()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = int(sys.argv[1])
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, ev.xclient.window, 0, 0, ctypes.byref(ev))
x.XFlush(d)
print(time.time_ns())
PY

# One run: the milliseconds from the close to the end of the process, or "hung".
one() {
  local phase=$1 close=$2 switches=/nointro
  [ "$phase" = intro ] && switches=/noanim
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$reader" --dir "$magazine" $switches </dev/null >/dev/null 2>&1 &
  local pid=$! wid t0 t1
  wid=$(timeout 10 xdotool search --sync --onlyvisible --pid $pid 2>/dev/null | tail -1)
  if [ -z "$wid" ]; then kill $pid 2>/dev/null; echo "nowindow"; return; fi
  xdotool windowfocus --sync "$wid" 2>/dev/null
  if [ "$phase" = intro ]; then sleep 0.8; else sleep 1; fi
  if [ "$phase" = end ]; then xdotool key Escape; sleep 0.1; xdotool key Escape; sleep 0.4; fi
  if [ "$close" = button ]; then
    t0=$(python3 "$tmp/wm_close.py" "$wid")
  else
    t0=$(date +%s%N)
    xdotool key "$close"
  fi
  for _ in $(seq 1 1000); do kill -0 $pid 2>/dev/null || break; sleep 0.002; done
  t1=$(date +%s%N)
  xdotool keyup ctrl alt q F4 2>/dev/null
  if kill -0 $pid 2>/dev/null; then kill $pid; echo "hung"; return; fi
  wait $pid 2>/dev/null
  echo $(( (t1 - t0) / 1000000 ))
}

for phase in intro main end; do
  for close in ctrl+q alt+F4 button; do
    times=()
    for _ in $(seq 1 "$runs"); do times+=("$(one $phase $close)"); done
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
    worst=$(echo "$sorted" | tail -1)
    printf 'close %-6s %-7s median %5s ms  worst %5s ms  (%s)\n' "$phase" "$close" "$median" "$worst" "${times[*]}"
  done
done
