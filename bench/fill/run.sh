#!/bin/bash
# The fill cost, side by side: N sprites of SIZE pixels that never move (10,000 of 32 by
# default), drawn four ways in interleaved rounds, each pinned to the same cores with the
# same number of llvmpipe rasteriser threads, in a window under Xvfb and headless:
#   raw ES 2.0   the fill floor (fennec_bench_fill_floor) on the player's kind of context: an
#                OpenGL ES 2.0 context, depth and stencil buffers cleared every frame; in a
#                window its framebuffer, headless a framebuffer object on surfaceless EGL
#   raw GL       the same on LÖVE's kind: a desktop OpenGL core context drawing into the
#                window's framebuffer (headless: SDL's offscreen driver, an EGL pbuffer)
#   fennec       the bunnymark game with its sprites left in place (bench/bunnymark)
#   LÖVE         its bunnymark peer, the same way
# It prints the medians and the ratios that matter: fennec / raw ES 2.0 (the engine against
# its floor), LÖVE / raw GL, raw ES 2.0 / raw GL (the contexts) and fennec / LÖVE.
#
#   bench/fill/run.sh [-p PLAYER] [-n ROUNDS] [-s SECONDS] [-c CPUS] [-m window,headless]
#
# COUNT and SIZE choose the sprites (SIZE 2 or 32: the bunnymark's images). The floor is
# found beside the player's build (build/fennec_bench_fill_floor), or FLOOR=program.
# Environment variables reach every run (LP_PERF=..., for one).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="$(dirname "$here")"
player="$bench/../build/player/fennec-player"
rounds=5
seconds=4
cpus="0-3"
modes="window,headless"
while getopts "p:n:s:c:m:h" option; do
    case "$option" in
        p) player="$OPTARG" ;;
        n) rounds="$OPTARG" ;;
        s) seconds="$OPTARG" ;;
        c) cpus="$OPTARG" ;;
        m) modes="$OPTARG" ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
count="${COUNT:-10000}"
size="${SIZE:-32}"
floor="${FLOOR:-$(dirname "$player")/../fennec_bench_fill_floor}"
[ -x "$player" ] || { echo "run.sh: no player at $player" >&2; exit 2; }
[ -x "$floor" ] || { echo "run.sh: no fill floor at $floor (build fennec_bench_fill_floor, or set FLOOR)" >&2; exit 2; }
core_count=$(python3 -c 'import sys
print(sum(int(b or a) - int(a) + 1 for a, _, b in (p.partition("-") for p in sys.argv[1].split(","))))' "$cpus")
export LP_NUM_THREADS="${LP_NUM_THREADS:-$core_count}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$bench/bunnymark/game" "$work/game"
python3 "$bench/bunnymark/make_images.py" "$work/game"
printf "count %s\nsize %s\nmode batch\nmove no\nwarmup 30\nseconds %s\n" "$count" "$size" "$seconds" \
    > "$work/game/bunnymark.txt"
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")

# Frames per second of one run of `kind` (es2, gl, fennec, love) in `mode`.
run_once() {
    local kind="$1" mode="$2" command prefix=() fps
    case "$kind" in
        es2)
            command=("$floor" --api es2 --count "$count" --size "$size" --clear all --warmup 30 --seconds "$seconds")
            if [ "$mode" = window ]; then
                command+=(--surface sdl --target default-ds)
            else
                command+=(--surface surfaceless --target fbo-ds)
            fi
            ;;
        gl) command=("$floor" --api gl --surface sdl --target default --count "$count" --size "$size" --warmup 30
                     --seconds "$seconds") ;;
        fennec)
            command=("$player" --fixed-dt --size 960x640 --writable "$work/writable" "$work/game")
            [ "$mode" = headless ] && command=("$player" --headless "${command[@]:1}")
            ;;
        love) command=(love "$bench/bunnymark/peer" "$count" "$size" 10 30 "$seconds" no) ;;
    esac
    if [ "$mode" = window ]; then
        prefix=("${xvfb[@]}")
    elif [ "$kind" = gl ] || [ "$kind" = love ]; then
        prefix=(env SDL_VIDEODRIVER=offscreen)
    fi
    fps=$(taskset -c "$cpus" "${prefix[@]}" "${command[@]}" 2>&1 | grep -o 'fps [0-9.]*' | tail -n 1 | cut -d' ' -f2)
    [ -n "$fps" ] || { echo "run.sh: $kind ($mode) printed no frame rate" >&2; exit 1; }
    echo "$fps"
}

median() {
    printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'
}

echo "$count sprites of $size pixels, not moving; cores $cpus, LP_NUM_THREADS=$LP_NUM_THREADS; $rounds rounds;" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-9s %8s %8s %8s %8s | %14s %11s %11s %12s\n" mode "raw ES2" "raw GL" fennec LOVE \
    "fennec/rawES2" "LOVE/rawGL" "rawES2/GL" "fennec/LOVE"
kinds=(es2 gl fennec love)
for mode in ${modes//,/ }; do
    declare -A results=()
    for round in $(seq "$rounds"); do
        # Each round starts with the next kind, so none always runs first.
        for i in 0 1 2 3; do
            kind="${kinds[$(( (i + round) % 4 ))]}"
            results[$kind]+=" $(run_once "$kind" "$mode")"
        done
    done
    [ "${RAW:-0}" = 1 ] && for kind in "${kinds[@]}"; do echo "  $mode $kind:${results[$kind]}" >&2; done
    es2=$(median ${results[es2]})
    gl=$(median ${results[gl]})
    fennec=$(median ${results[fennec]})
    love=$(median ${results[love]})
    printf "%-9s %8.1f %8.1f %8.1f %8.1f | %14s %11s %11s %12s\n" "$mode" "$es2" "$gl" "$fennec" "$love" \
        "$(ratio "$fennec" "$es2")" "$(ratio "$love" "$gl")" "$(ratio "$es2" "$gl")" "$(ratio "$fennec" "$love")"
    unset results
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
