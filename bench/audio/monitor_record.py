#!/usr/bin/env python3
"""Records a PulseAudio source (a null sink's monitor) as 16-bit mono and stamps every block
with the monotonic clock at the moment its last frame was played, so the sound can be laid
beside the reader's frame log (which uses the same clock).

usage: monitor_record.py SOURCE SECONDS OUT.npz-less-prefix
Writes PREFIX.raw (the samples) and PREFIX.times (one line a block: frames so far, time).
"""
import ctypes
import signal
import sys
import time

RATE = 44100
BLOCK = 256  # frames a read: 5.8 ms


class SampleFormat(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


def main():
    # Stopped by a signal, the files are still closed whole.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    source, seconds, prefix = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    pa = ctypes.CDLL("libpulse-simple.so.0")
    pa.pa_simple_new.restype = ctypes.c_void_p
    pa.pa_simple_get_latency.restype = ctypes.c_uint64
    pa.pa_simple_get_latency.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    pa.pa_simple_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                  ctypes.POINTER(ctypes.c_int)]
    sample_format = SampleFormat(3, RATE, 1)  # PA_SAMPLE_S16LE
    none = 0xFFFFFFFF
    attr = BufferAttr(none, none, none, none, BLOCK * 2)
    error = ctypes.c_int(0)
    stream = pa.pa_simple_new(None, b"vkmag-bench", 2, source.encode(), b"monitor",
                              ctypes.byref(sample_format), None, ctypes.byref(attr), ctypes.byref(error))
    if not stream:
        sys.exit("monitor_record: cannot record %s (error %d)" % (source, error.value))
    buf = ctypes.create_string_buffer(BLOCK * 2)
    frames = 0
    end = time.monotonic() + seconds
    with open(prefix + ".raw", "wb") as raw, open(prefix + ".times", "w") as times:
        while time.monotonic() < end:
            if pa.pa_simple_read(stream, buf, BLOCK * 2, ctypes.byref(error)) != 0:
                sys.exit("monitor_record: read failed (error %d)" % error.value)
            now = time.monotonic()
            latency_us = pa.pa_simple_get_latency(stream, ctypes.byref(error))
            frames += BLOCK
            raw.write(buf.raw)
            times.write("%d %.6f\n" % (frames, now - latency_us / 1e6))


if __name__ == "__main__":
    main()
