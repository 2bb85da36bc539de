#!/usr/bin/env python3
"""Pairs each strike heard on the monitor with the intro frame it should bring and says how
long after the strike the frame was presented.

usage: latency_report.py PREFIX FRAMELOG
Exit status 0 when every frame lands within one frame period (16.7 ms) after its strike.
"""
import struct
import sys

RATE = 44100
ROWS = [23, 25, 27, 28, 35, 38, 40, 43, 52, "3 of the next"]
COVER_FRAMES = [2, 3, 4, 5, 6, 7, 8, 9, 10, 25]  # cov01..cov09 land, then the cover is taken away
FRAME_MS = 1000.0 / 60


def main():
    prefix, frame_log = sys.argv[1], sys.argv[2]
    data = open(prefix + ".raw", "rb").read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    # When each block's last frame was played. The monitor's stream is not one steady
    # timeline (the server pauses and catches up as streams come and go), so each sample is
    # timed from the stamp of its own block.
    ends = []
    for line in open(prefix + ".times"):
        frames, t = line.split()
        ends.append((int(frames), float(t)))
    onsets, quiet, block = [], RATE, 0
    for i, v in enumerate(samples):
        while block < len(ends) - 1 and ends[block][0] <= i:
            block += 1
        if abs(v) > 100 and quiet >= RATE // 20:
            frames_after = ends[block][0] - 1 - i
            onsets.append(ends[block][1] - frames_after / RATE)
        quiet = 0 if abs(v) > 100 else quiet + 1
    frames = {}
    for line in open(frame_log):
        n, us = line.split()
        frames[int(n)] = int(us) / 1e6
    if len(onsets) < len(ROWS) or any(f not in frames for f in COVER_FRAMES):
        print("audio latency: %d strikes heard, %d frames logged; the intro did not play out"
              % (len(onsets), len(frames)))
        return 1
    ok, deltas = True, []
    print("row            strike (ms)  frame (ms)  frame after strike (ms)")
    for row, onset, frame in zip(ROWS, onsets, COVER_FRAMES):
        delta = (frames[frame] - onset) * 1000
        deltas.append(delta)
        good = 0 <= delta <= FRAME_MS
        ok = ok and good
        print("%-14s %11.1f %11.1f %12.1f %s" % (row, (onset - onsets[0]) * 1000,
                                                (frames[frame] - onsets[0]) * 1000, delta,
                                                "" if good else "  <- outside 0..16.7"))
    print("audio latency: frame after strike %.1f to %.1f ms, mean %.1f ms: %s"
          % (min(deltas), max(deltas), sum(deltas) / len(deltas), "ok" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
