#!/usr/bin/env bash
# A shelf at scale: COUNT magazines (default 1000) made with the toolkit from the template
# with varied text (bench/shelf/make-shelf), then timed:
#   - check and export of the whole shelf on every core (-j nproc), and of its first folder
#     (SUBSET magazines) on every core and on one (-j 1): the ratio of the two;
#   - the toolkit's peak memory for the whole shelf's export against one magazine's;
#   - the web shelf (vkmag-tool shelf): made once, then again with nothing new; the size of
#     its index per magazine;
#   - search latency in headless chromium (bench/shelf/search_latency.py);
#   - the reader's shelf screen: the first frame headless (every cover there first) with the
#     cover cache empty and full, and in a window under Xvfb (the covers arrive after it).
#
#   bench/shelf/run.sh [BUILD_DIR]     (COUNT=1000 SUBSET=100 WORK=/tmp/vkmag-shelf-bench
#                                       SHELF_DISPLAY=:97 starts an Xvfb there, else $DISPLAY;
#                                       needs the web build for the shelf)
set -euo pipefail
build=$(realpath "${1:-build}")
count=${COUNT:-1000}
work=${WORK:-/tmp/vkmag-shelf-bench}
display=${SHELF_DISPLAY:-}
tool=$build/vkmag-tool
reader=$build/vkmag
here=$(dirname "$(realpath "$0")")
jobs=$(nproc)
mkdir -p "$work"
now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }

echo "== $count magazines, $jobs cores"
t=$(now); "$here/make-shelf" "$tool" "$work" "$count" "$jobs" >/dev/null; echo "make-shelf: $(since "$t") s"
shelf=$work/shelf
subset=$shelf/000

for cmd in check export; do
  args=(); [ $cmd = export ] && args=("$work/out-$cmd")
  rm -rf "$work/out-$cmd"
  t=$(now); "$tool" $cmd "$shelf" "${args[@]}" -j "$jobs" 2>/dev/null || true
  all=$(since "$t")
  n=$(ls "$subset" | wc -l)
  rm -rf "$work/out-$cmd"
  t=$(now); "$tool" $cmd "$subset" "${args[@]}" -j "$jobs" 2>/dev/null || true; subsetAll=$(since "$t")
  rm -rf "$work/out-$cmd"
  t=$(now); "$tool" $cmd "$subset" "${args[@]}" -j 1 2>/dev/null || true; subsetOne=$(since "$t")
  printf '%s: %d magazines on %d cores %.2f s; %d magazines: %d cores %.2f s, 1 core %.2f s, ratio %.1f\n' \
    $cmd "$count" "$jobs" "$all" "$n" "$jobs" "$subsetAll" "$subsetOne" "$(echo "$subsetOne / $subsetAll" | bc -l)"
done

rm -rf "$work/out-export"
one=$(/usr/bin/time -f %M "$tool" export "$shelf/000/issue-0001" "$work/out-one" 2>&1 >/dev/null | tail -1)
whole=$(/usr/bin/time -f %M "$tool" export "$shelf" "$work/out-export" -j "$jobs" 2>&1 >/dev/null | tail -1)
echo "export peak RSS: one magazine ${one} KiB; the batch's own process over $count magazines ${whole} KiB"

site=$work/site
rm -rf "$site"
t=$(now); "$tool" shelf "$shelf" "$site" -j "$jobs" 2>/dev/null; echo "shelf (web) first: $(since "$t") s"
t=$(now); "$tool" shelf "$shelf" "$site" -j "$jobs" 2>/dev/null; echo "shelf (web) again, nothing new: $(since "$t") s"
index=$(( $(stat -c %s "$site/shelf.json") + $(du -sb "$site/search" | cut -f1) ))
texts=$(cat "$site"/m/*/text.tsv | wc -c)
echo "index: shelf.json + search/ $index bytes ($((index / count)) a magazine); page text $texts bytes ($((texts / count)) a magazine); $(ls "$site/search" | wc -l) shards, largest $(ls -S "$site/search" | head -1) $(stat -c %s "$site/search/$(ls -S "$site/search" | head -1)") bytes"
/usr/bin/python3 "$here/search_latency.py" "$site" qzabc garden "quince medlar" rasp "garden zzzz" 2>/dev/null

export XDG_CACHE_HOME=$work/cache
printf '1 shot %s/first.btm\n' "$work" > "$work/first.script"
rm -rf "$XDG_CACHE_HOME"
t=$(now); "$reader" --headless --script "$work/first.script" "$shelf" >/dev/null; echo "reader shelf, headless first frame, covers uncached (all $count made first): $(since "$t") s"
t=$(now); "$reader" --headless --script "$work/first.script" "$shelf" >/dev/null; echo "reader shelf, headless first frame, covers cached: $(since "$t") s"

# In a window: from launch to the first frame handed to the window system.
xvfb=
if [ -n "$display" ]; then
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
else
  display=${DISPLAY:-}
fi
if [ -n "$display" ]; then
  for state in uncached cached; do
    [ $state = uncached ] && rm -rf "$XDG_CACHE_HOME"
    log=$work/frames-$state.log
    rm -f "$log"
    start=$(/usr/bin/python3 -c 'import time; print(int(time.monotonic() * 1e6))')
    DISPLAY=$display VKMAG_FRAME_LOG=$log SDL_AUDIODRIVER=dummy "$reader" --no-audio --config "$work/vkmag.ini" "$shelf" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 200); do [ -s "$log" ] && break; sleep 0.05; done
    first=$(head -1 "$log" | awk '{print $2}')
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo "reader shelf, window first frame, covers $state: $(( (first - start) / 1000 )) ms"
  done
  if [ -n "$xvfb" ]; then kill "$xvfb"; fi
fi
