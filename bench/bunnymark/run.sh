#!/bin/bash
# Runs the bunnymark with the player, headless at 960x640 with fixed steps, for 30 and for 330
# frames, and prints fps = 300 / (t330 - t30): start-up and the first frames cancel out.
#   bench/bunnymark/run.sh [PLAYER]   (default: build/player/fennec-player)
# Each case of N (10,000 and 100,000), size (2 and 32 pixels) and mode (batch, scene) runs once;
# set CASES="N:SIZE:MODE ..." to choose others.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
player="${1:-$here/../../build/player/fennec-player}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/game" "$work/game"
cp "$here/../sidebyside/benchmark_game.lua" "$work/game/scripts/"
python3 "$here/make_images.py" "$work/game"
cases="${CASES:-10000:2:batch 10000:32:batch 100000:2:batch 100000:32:batch 10000:2:scene 10000:32:scene}"

seconds_for() {
    local frames="$1" start end
    start=$(date +%s.%N)
    "$player" --headless --fixed-dt --size 960x640 --frames "$frames" --writable "$work/writable" "$work/game" \
        > "$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

printf "%-8s %-5s %-6s %10s\n" N size mode fps
for c in $cases; do
    IFS=: read -r count size mode <<< "$c"
    printf "count %s\nsize %s\nmode %s\n" "$count" "$size" "$mode" > "$work/game/bunnymark.txt"
    t30=$(seconds_for 30)
    t330=$(seconds_for 330)
    fps=$(awk -v a="$t30" -v b="$t330" 'BEGIN { printf "%.1f", 300 / (b - a) }')
    printf "%-8s %-5s %-6s %10.1f\n" "$count" "$size" "$mode" "$fps"
done
