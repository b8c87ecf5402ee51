#!/bin/bash
# The bunnymark beside the peer engine LÖVE, side by side in one run: for each case the player
# (headless, and in a window under Xvfb) and LÖVE's SpriteBatch scene (peer/, in a window under
# Xvfb on the same Mesa) each report frames per second, and the table gives the ratio. Beside
# them, the raw-GL floor: the same quads drawn headless from one buffer in one call with no
# engine at all (fennec_bench_sprite's BM_RawQuadsInOneBuffer, beside the player's build).
#   bench/bunnymark/compare.sh [PLAYER]   (default: build/player/fennec-player)
# CASES="N:SIZE ..." picks the cases (default: 10,000 and 100,000 sprites of 2 pixels, 10,000
# and 50,000 of 32); the player's sprites are under one batch node. FRAMES (default 300) is
# the number of frames timed after the first 30. Needs `love` and
# `xvfb-run`: it offers to install them with apt when they are missing (or set INSTALL=yes).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
player="${1:-$here/../../build/player/fennec-player}"
floor_bench="$(dirname "$player")/../fennec_bench_sprite"
cases="${CASES:-10000:2 100000:2 10000:32 50000:32}"
frames="${FRAMES:-300}"

missing=()
command -v love > /dev/null || missing+=(love)
command -v xvfb-run > /dev/null || missing+=(xvfb)
if [ ${#missing[@]} -gt 0 ]; then
    echo "compare.sh needs the Debian packages: ${missing[*]}" >&2
    if [ "${INSTALL:-}" != yes ]; then
        read -r -p "install them with apt-get now? [y/N] " answer
        [ "$answer" = y ] || [ "$answer" = Y ] || exit 1
    fi
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y --no-install-recommends "${missing[@]}"
    else
        sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/game" "$work/game"
cp "$here/../sidebyside/benchmark_game.lua" "$work/game/scripts/"
python3 "$here/make_images.py" "$work/game"
cp -r "$here/peer" "$work/peer"
cp "$here/../sidebyside/peer_timer.lua" "$work/peer/"
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")

# Seconds the player takes for FRAMES frames; `window` runs it in a window under Xvfb.
player_seconds() {
    local frames="$1" where="$2" start end
    local run=("$player" --fixed-dt --size 960x640 --frames "$frames" --writable "$work/writable" "$work/game")
    if [ "$where" = headless ]; then
        run=("$player" --headless "${run[@]:1}")
    else
        run=("${xvfb[@]}" "${run[@]}")
    fi
    start=$(date +%s.%N)
    "${run[@]}" > "$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

# Frames per second of the player: FRAMES frames, start-up and the first 30 frames cancelled out.
player_fps() {
    local short long
    short=$(player_seconds 30 "$1")
    long=$(player_seconds $((30 + frames)) "$1")
    awk -v a="$short" -v b="$long" -v n="$frames" 'BEGIN { printf "%.1f", n / (b - a) }'
}

# Frames per second of the raw-GL floor for COUNT sprites of SIZE pixels, "-" when the
# benchmark is not built or has no such case.
floor_fps() {
    [ -x "$floor_bench" ] || { echo "-"; return; }
    "$floor_bench" --benchmark_filter="^BM_RawQuadsInOneBuffer/$1/$2\$" --benchmark_min_time=2 \
        --benchmark_out="$work/floor.json" --benchmark_out_format=json > /dev/null 2>&1 || { echo "-"; return; }
    python3 -c 'import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
print("%.1f" % (1000.0 / runs[0]["real_time"]) if runs and runs[0]["time_unit"] == "ms" else "-")' \
        "$work/floor.json" 2> /dev/null || echo "-"
}

peer_fps() {
    "${xvfb[@]}" love "$work/peer" "$1" "$2" "$frames" 2> "$work/peer.log" | awk '/^fps/ { print $2 }'
}

ratio() {
    case "$1$2" in *-*) echo "-" ;; *) awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }' ;; esac
}

printf "%-8s %-5s %14s %14s %10s %10s %14s %12s %11s\n" N size "fennec(headl.)" "fennec(window)" "LOVE" \
    "raw-GL" "headless/LOVE" "window/LOVE" "raw-GL/LOVE"
for c in $cases; do
    IFS=: read -r count size <<< "$c"
    printf "count %s\nsize %s\nmode batch\n" "$count" "$size" > "$work/game/bunnymark.txt"
    headless=$(player_fps headless)
    window=$(player_fps window)
    peer=$(peer_fps "$count" "$size")
    [ -n "$peer" ] || { cat "$work/peer.log" >&2; exit 1; }
    floor=$(floor_fps "$count" "$size")
    printf "%-8s %-5s %14.1f %14.1f %10.1f %10s %14s %12s %11s\n" "$count" "$size" "$headless" "$window" "$peer" \
        "$floor" "$(ratio "$headless" "$peer")" "$(ratio "$window" "$peer")" "$(ratio "$floor" "$peer")"
done
