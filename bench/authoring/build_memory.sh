#!/usr/bin/env bash
# The build's peak memory on the worst source folder we can make: the template (vkmag-tool
# new) with, besides it, FILES entries of the largest size the reader takes (32 MiB of
# random bytes, which nothing packs) and PICTURES pictures of the largest size (4096x4096,
# random pixels, stored as PNG). Prints the peak resident size of a clean build, a build
# with nothing changed, a loose build and a rebuild after one large entry changed. The goal
# is under 256 MiB for any source folder.
#
# Usage: bench/authoring/build_memory.sh [BUILD_DIR] [FILES] [PICTURES]  (needs python3 and
# GNU time at /usr/bin/time)
set -eu
build=${1:-build}
files=${2:-8}
pictures=${3:-2}
tool=$(realpath "$build/vkmag-tool")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" new "$tmp/src" >/dev/null 2>&1
printf '\n[files]\n' >>"$tmp/src/magazine.ini"
for i in $(seq "$files"); do
  head -c $((32 * 1024 * 1024)) /dev/urandom >"$tmp/src/big$i.bin"
  echo "big$i.bin = big$i.bin" >>"$tmp/src/magazine.ini"
done
python3 - "$tmp/src" "$pictures" <<'PY'
import os, struct, sys, zlib
folder, count = sys.argv[1], int(sys.argv[2])
side = 4096
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
for i in range(count):
    rows = b"".join(b"\0" + os.urandom(side * 4) for _ in range(side))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b"")
    open(os.path.join(folder, "huge%d.png" % i), "wb").write(png)
with open(os.path.join(folder, "magazine.ini"), "a") as ini:
    ini.write("\n[pictures]\n" + "".join("huge%d.btm = huge%d.png\n" % (i, i) for i in range(count)))
PY
echo "sources: $(du -sb "$tmp/src" | cut -f1) bytes ($files x 32 MiB files, $pictures x 4096x4096 pictures)"

peak() {  # label, then the command; prints the peak resident size in MiB
  local label=$1
  shift
  /usr/bin/time -f "%M" -o "$tmp/rss" "$@" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; exit 1; }
  awk -v kib="$(tail -1 "$tmp/rss")" -v l="$label" 'BEGIN { printf "%-28s %6.1f MiB peak\n", l, kib / 1024 }'
}
peak "clean build" "$tool" build --quiet "$tmp/src" "$tmp/out"
peak "nothing changed" "$tool" build --quiet "$tmp/src" "$tmp/out"
peak "loose" "$tool" build --quiet --loose "$tmp/src" "$tmp/out"
head -c $((32 * 1024 * 1024)) /dev/urandom >"$tmp/src/big1.bin"
peak "archive, one entry changed" "$tool" build --quiet "$tmp/src" "$tmp/out"
