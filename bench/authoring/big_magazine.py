#!/usr/bin/env python3
"""A magazine source folder of the size an author's is: `vkmag-tool new`'s template, seven
documents, and five XM songs of about 1.6 MB each (8 MB in all) whose samples are noisy
tones, as real samples are (they pack poorly, which is what makes packing slow).

Usage: big_magazine.py VKMAG_TOOL FOLDER"""
import math
import os
import random
import struct
import subprocess
import sys


def xm_song(name, sample_bytes, seed):
    rng = random.Random(seed)
    channels, rows = 4, 64
    head = b"Extended Module: " + name.encode().ljust(20, b" ")[:20] + b"\x1a"
    head += b"bench".ljust(20, b" ") + struct.pack("<H", 0x0104)
    orders = bytes([0]) + bytes(255)
    head += struct.pack("<IHHHHHHHH", 276, 1, 0, channels, 1, 1, 1, 6, 125) + orders
    cells = bytearray()
    for row in range(rows):
        for ch in range(channels):
            if ch == 0 and row % 16 == 0:
                cells += bytes([0x83, 49 + row // 16, 1])
            else:
                cells += b"\x80"
    pattern = struct.pack("<IBHH", 9, 0, rows, len(cells)) + bytes(cells)
    instrument = struct.pack("<I", 263) + b"tone".ljust(22, b"\0") + struct.pack("<BHI", 0, 1, 40)
    instrument = instrument.ljust(263, b"\0")
    sample = struct.pack("<IIIBbBBbB", sample_bytes, 0, sample_bytes, 64, 0, 1, 128, 0, 0)
    sample += b"tone".ljust(22, b"\0")
    data, previous = bytearray(sample_bytes), 0
    for i in range(sample_bytes):
        v = int(60 * math.sin(i * 0.05) + 20 * math.sin(i * 0.0031) + rng.randint(-2, 2)) & 0xFF
        data[i] = (v - previous) & 0xFF
        previous = v
    return head + pattern + instrument + sample + bytes(data)


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    subprocess.run([tool, "new", folder], check=True, stdout=subprocess.DEVNULL)
    for i, song in enumerate(["intro", "morle", "sparin", "dulvaset", "tinko"]):
        size = 1_600_000 if song != "intro" else 1_200_000
        with open(os.path.join(folder, "songs", song + ".xm"), "wb") as f:
            f.write(xm_song(song, size, i))
    manifest = os.path.join(folder, "magazine.ini")
    with open(manifest, "a") as f:
        f.write("\n[documents]\n")
    extra = ["story1", "story2", "story3"]
    text = open(manifest).read()
    add = "".join(f"{d}.vka = docs/{d}.txt\n" for d in extra)
    text = text.replace("[documents]\n", "[documents]\n" + add, 1)
    # The section was appended only to have one; the template's own stays the one used.
    text = text[: text.rfind("\n[documents]\n")] + "\n"
    open(manifest, "w").write(text)
    for n, d in enumerate(extra):
        with open(os.path.join(folder, "docs", d + ".txt"), "w") as f:
            f.write(f"@title Story {n + 1}\n@page 1\n{{f2}}Story {n + 1}\n{{f1}}Once upon a time.\n"
                    "{f3}{link mainmenu.vka 1}Back to the contents{/link}\n")
    menu = os.path.join(folder, "docs", "mainmenu.txt")
    with open(menu, "a") as f:
        for d in extra:
            f.write(f"{{f3}}{{link {d}.vka 1}}{d}{{/link}}\n")


main()
