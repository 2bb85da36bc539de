#!/usr/bin/env bash
# How long `vkmag-tool preview` takes from a saved document to the change on screen: the
# template magazine previewed in the reader's window, its first page's heading rewritten
# RUNS times; each time the window's pixels are sampled until the heading's row changes.
# Prints the median and the worst, in ms from the moment the file was written. The goal is
# 300 ms.
#
# Usage: bench/authoring/preview_latency.sh [BUILD_DIR] [RUNS]   (needs an X display,
# xdotool, python3)
set -eu
build=${1:-build}
runs=${2:-10}
tool=$(realpath "$build/vkmag-tool")
[ -n "${DISPLAY:-}" ] || { echo "preview_latency: no X display (set DISPLAY, e.g. to an Xvfb)"; exit 0; }
for t in xdotool python3; do
  command -v $t >/dev/null || { echo "preview_latency: skipped, no $t"; exit 0; }
done
tmp=$(mktemp -d)
preview=
trap '[ -n "$preview" ] && kill "$preview" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
"$tool" new "$tmp/src" >/dev/null 2>&1
TMPDIR=$tmp "$tool" preview "$tmp/src" --scale 1 --no-audio >/dev/null 2>"$tmp/err" &
preview=$!
window=$(xdotool search --sync --name 'vkmag' | head -1)
sleep 1

python3 - "$window" "$tmp/src/docs/mainmenu.txt" "$runs" <<'PY'
import ctypes, statistics, sys, time
window, doc, runs = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
class XImage(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("width", "height", "xoffset", "format")] + \
               [("data", ctypes.c_void_p)] + \
               [(n, ctypes.c_int) for n in ("byte_order", "bitmap_unit", "bitmap_bit_order",
                                            "bitmap_pad", "depth", "bytes_per_line")]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)

def heading():  # the first page line: screen rows 85-97, columns 50-450
    img = x.XGetImage(d, window, 50, 85, 400, 13, 0xFFFFFFFF, 2)
    if not img:
        return b""
    data = ctypes.string_at(img.contents.data, img.contents.bytes_per_line * 13)
    x.XFree(img.contents.data)
    x.XFree(img)
    return data

text = open(doc).read()
first = text.split("\n{f2}", 1)
assert len(first) == 2, "the template's first page starts with a {f2} heading"
times = []
for run in range(runs):
    before = heading()
    line_end = first[1].index("\n")
    changed = first[0] + "\n{f2}Run %d of the preview bench" % run + first[1][line_end:]
    start = time.monotonic()
    with open(doc, "w") as f:
        f.write(changed)
    while heading() == before:
        if time.monotonic() - start > 5:
            sys.exit("preview_latency: the change never showed")
        time.sleep(0.002)
    times.append((time.monotonic() - start) * 1000)
    time.sleep(0.4)
print("save to screen: median %.0f ms, worst %.0f ms over %d saves (goal 300 ms)"
      % (statistics.median(times), max(times), len(times)))
PY
