#!/bin/bash
# The fill cost, side by side: a workload drawn four ways in interleaved rounds, each pinned to
# the same cores with the same number of llvmpipe rasteriser threads, in a window under Xvfb
# and headless:
#   raw ES 2.0   the fill floor (fennec_bench_fill_floor) on the player's kind of context: an
#                OpenGL ES 2.0 context, depth and stencil buffers cleared every frame; in a
#                window its framebuffer, headless a framebuffer object on surfaceless EGL
#   raw GL       the same on LÖVE's kind: a desktop OpenGL core context drawing into the
#                window's framebuffer (headless: SDL's offscreen driver, an EGL pbuffer)
#   fennec       the workload's game in the player
#   LÖVE         its peer, the same way
# The workloads (-w):
#   sprites      N sprites of SIZE pixels that never move (10,000 of 32 by default): the
#                bunnymark game and peer with `move no`
#   particles    the side-by-side particles game and peer (bench/sidebyside/particles): one
#                emitter of N 16-pixel dots (10,000 by default), stepped by 1/60 s a frame;
#                the floor steps the same emitter and uploads its quads every frame
# It prints the medians and the ratios that matter: fennec / raw ES 2.0 (the engine against
# its floor), LÖVE / raw GL, raw ES 2.0 / raw GL (the contexts) and fennec / LÖVE.
#
#   bench/fill/run.sh [-w sprites|particles] [-p PLAYER] [-n ROUNDS] [-s SECONDS] [-c CPUS]
#                     [-m window,headless]
#
# COUNT sets N; SIZE (sprites only: 2 or 32, the bunnymark's images) their side. The floor is
# found beside the player's build (build/fennec_bench_fill_floor), or FLOOR=program.
# Environment variables reach every run (LP_PERF=..., for one); RAW=1 prints every figure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="$(dirname "$here")"
player="$bench/../build/player/fennec-player"
rounds=5
seconds=4
cpus="0-3"
modes="window,headless"
workload=sprites
while getopts "w:p:n:s:c:m:h" option; do
    case "$option" in
        w) workload="$OPTARG" ;;
        p) player="$OPTARG" ;;
        n) rounds="$OPTARG" ;;
        s) seconds="$OPTARG" ;;
        c) cpus="$OPTARG" ;;
        m) modes="$OPTARG" ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
case "$workload" in
    sprites|particles) ;;
    *) echo "run.sh: unknown workload '$workload' (sprites, particles)" >&2; exit 2 ;;
esac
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
if [ "$workload" = sprites ]; then
    cp -r "$bench/bunnymark/game" "$work/game"
    cp -r "$bench/bunnymark/peer" "$work/peer"
    python3 "$bench/bunnymark/make_images.py" "$work/game"
    printf "count %s\nsize %s\nmode batch\nmove no\nwarmup 30\nseconds %s\n" "$count" "$size" "$seconds" \
        > "$work/game/bunnymark.txt"
    floor_scene=(--scene sprites --size "$size")
    peer_args=("$count" "$size" 10 30 "$seconds" no)
    picture="$count sprites of $size pixels, not moving"
else
    sidebyside="$bench/sidebyside"
    cp -r "$sidebyside/particles/game" "$work/game"
    cp -r "$sidebyside/particles/peer" "$work/peer"
    cp "$sidebyside/peer_conf.lua" "$work/peer/conf.lua"
    python3 "$sidebyside/make_files.py" particles "$work/game"
    python3 "$sidebyside/make_files.py" particles "$work/peer"
    printf "count %s\nwarmup 30\nseconds %s\n" "$count" "$seconds" > "$work/game/workload.txt"
    floor_scene=(--scene particles --texture "$work/game/res/dot.png")
    peer_args=("$count" 30 "$seconds")
    picture="$count particles of 16 pixels"
fi
# The frame timing the games and peers share.
cp "$bench/sidebyside/benchmark_game.lua" "$work/game/scripts/"
cp "$bench/sidebyside/peer_timer.lua" "$work/peer/"
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")

# Frames per second of one run of `kind` (es2, gl, fennec, love) in `mode`.
run_once() {
    local kind="$1" mode="$2" command prefix=() fps
    case "$kind" in
        es2)
            command=("$floor" "${floor_scene[@]}" --api es2 --count "$count" --clear all --warmup 30
                     --seconds "$seconds")
            if [ "$mode" = window ]; then
                command+=(--surface sdl --target default-ds)
            else
                command+=(--surface surfaceless --target fbo-ds)
            fi
            ;;
        gl) command=("$floor" "${floor_scene[@]}" --api gl --surface sdl --target default --count "$count"
                     --warmup 30 --seconds "$seconds") ;;
        fennec)
            command=("$player" --fixed-dt --size 960x640 --writable "$work/writable" "$work/game")
            [ "$mode" = headless ] && command=("$player" --headless "${command[@]:1}")
            ;;
        love) command=(love "$work/peer" "${peer_args[@]}") ;;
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

echo "$picture; cores $cpus, LP_NUM_THREADS=$LP_NUM_THREADS; $rounds rounds;" \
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
