#!/bin/bash
# Start-up time: from process start to the end of a run of one presented frame, for a game of
# one scene and one system-font label (game/), headless and in a window under Xvfb, beside the
# peer engine LÖVE's equivalent (peer/, in a window under Xvfb). Each figure is the best of
# RUNS runs (default 5), in milliseconds; the process's exit is included in every figure.
#   bench/startup/run.sh [PLAYER]   (default: build/player/fennec-player)
# The headless figure is set against a bare EGL context with one cleared frame
# (fennec_bench_bare_egl_frame, beside the player's build folder, or FLOOR=program).
# Needs `love` and `xvfb-run` for the windowed figures (bench/bunnymark/compare.sh installs them).
# With INSTRUCTIONS=1 the headless player and the floor are also counted in instructions by
# callgrind, which a loaded machine cannot move (a first run fills Mesa's shader cache: run twice).
# Every figure is of a second start: the first one of a game saves its linked GL programs in the
# writable folder, which the best-of runs all share.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
player="${1:-$here/../../build/player/fennec-player}"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")

# Best wall time of the command in milliseconds.
best_ms() {
    local best="" start end ms
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" > "$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

headless=$(best_ms "$player" --headless --size 960x640 --frames 1 --writable "$work/w" "$here/game")
printf "%-34s %8s ms\n" "fennec, headless" "$headless"
# The floor: a bare EGL context and one cleared frame, built beside the player.
floor_program="${FLOOR:-$(dirname "$player")/../fennec_bench_bare_egl_frame}"
if [ -x "$floor_program" ]; then
    floor=$(best_ms "$floor_program")
    printf "%-34s %8s ms\n" "bare EGL context + cleared frame" "$floor"
    awk -v a="$headless" -v b="$floor" 'BEGIN { printf "headless ratio fennec/bare EGL: %.2fx\n", a / (b > 0 ? b : 1) }'
fi
if [ "${INSTRUCTIONS:-0}" = 1 ] && [ -x "$floor_program" ] && command -v valgrind > /dev/null; then
    # Instructions of the whole process, every thread included.
    instructions() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            awk '/Collected :/ { print $NF }'
    }
    # Its own writable folder: the programs the player saves there are only taken back by the
    # driver on the CPU that saved them, and valgrind's differs. The first run saves them.
    instructions "$player" --headless --size 960x640 --frames 1 --writable "$work/wi" "$here/game" > /dev/null
    player_ir=$(instructions "$player" --headless --size 960x640 --frames 1 --writable "$work/wi" "$here/game")
    floor_ir=$(instructions "$floor_program")
    printf "%-34s %14s instructions\n" "fennec, headless" "$player_ir" "bare EGL context + cleared frame" "$floor_ir"
    awk -v a="$player_ir" -v b="$floor_ir" 'BEGIN { printf "headless instructions fennec/bare EGL: %.2fx\n", a / b }'
fi
if command -v xvfb-run > /dev/null; then
    # Xvfb's own start-up is in both windowed figures; the empty run shows how much it is.
    xvfb_only=$(best_ms "${xvfb[@]}" true)
    window=$(best_ms "${xvfb[@]}" "$player" --size 960x640 --frames 1 --writable "$work/w" "$here/game")
    printf "%-34s %8s ms\n" "xvfb-run alone" "$xvfb_only" "fennec, window under Xvfb" "$window"
    if command -v love > /dev/null; then
        peer=$(best_ms "${xvfb[@]}" love "$here/peer")
        printf "%-34s %8s ms\n" "LOVE, window under Xvfb" "$peer"
        awk -v a="$window" -v b="$peer" -v x="$xvfb_only" \
            'BEGIN { printf "window ratio fennec/LOVE: %.2fx (without Xvfb start-up: %.2fx)\n", a / b, (a - x) / (b - x) }'
    fi
fi
