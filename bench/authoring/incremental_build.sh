#!/usr/bin/env bash
# How long `vkmag-tool build` takes on a magazine with 8 MB of songs (big_magazine.py): from
# nothing, then after one document changed, then with nothing changed. Prints the median of
# RUNS runs of each, in seconds. The goal for one changed document is 0.2 s.
#
# Usage: bench/authoring/incremental_build.sh [BUILD_DIR] [RUNS]   (needs python3)
set -eu
build=${1:-build}
runs=${2:-5}
tool=$(realpath "$build/vkmag-tool")
here=$(dirname "$(realpath "$0")")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/big_magazine.py" "$tool" "$tmp/src" >/dev/null 2>&1
echo "songs: $(du -cb "$tmp"/src/songs/*.xm | tail -1 | cut -f1) bytes"

seconds() {  # runs "$@" quietly; prints the wall time in seconds, or fails with its output
  local start end
  start=$(date +%s%N)
  "$@" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

clean=() changed=() same=()
for i in $(seq "$runs"); do
  rm -rf "$tmp/out"
  clean+=("$(seconds "$tool" build "$tmp/src" "$tmp/out")")
  # A word more in the story's one page line, as an author's edit is.
  sed -i "s/Once upon a time/Once upon a time $i/" "$tmp/src/docs/story2.txt"
  changed+=("$(seconds "$tool" build "$tmp/src" "$tmp/out")")
  same+=("$(seconds "$tool" build "$tmp/src" "$tmp/out")")
done
printf 'clean build:            %s s\n' "$(printf '%s\n' "${clean[@]}" | median)"
printf 'one document changed:   %s s (goal 0.2 s)\n' "$(printf '%s\n' "${changed[@]}" | median)"
printf 'nothing changed:        %s s\n' "$(printf '%s\n' "${same[@]}" | median)"
