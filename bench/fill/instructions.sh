#!/bin/bash
# The fill cost in instructions a frame, for when frame rates on a busy machine move more than
# the differences looked for: the four ways of bench/fill/run.sh (raw ES 2.0, raw GL, fennec,
# LÖVE) each run twice under callgrind, for FIRST and for FIRST + 4 frames, with one llvmpipe
# thread (LP_NUM_THREADS=0: the rasteriser runs in the calling thread, so its work is counted)
# and the shader cache off; the difference of the two totals over 4 is a frame, start-up and
# warm-up left out. It prints millions of instructions a frame and the same ratios as run.sh
# (each the second over the first: fennec / raw ES 2.0 is the floor's figure over fennec's, so
# that a ratio below 1 is slower, as with frame rates).
#
#   bench/fill/instructions.sh [-w sprites|particles] [-p PLAYER] [-m headless,window]
#                              [-k es2,gl,fennec,love] [-j JOBS]
#
# COUNT and SIZE as for run.sh; MOVE=yes has the sprites move as in the side-by-side
# bunnymark (default no: still; the raw programs' sprites are still either way); FIRST
# (default 66: the particles' emitter is full after 60) the frames of the shorter run. -j runs
# that many under callgrind at once (default 4): the counts do not depend on the load.
# Environment variables reach every run (LP_PERF=..., for one).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="$(dirname "$here")"
player="$bench/../build/player/fennec-player"
workload=sprites
modes="headless"
kinds_list="es2,gl,fennec,love"
jobs=4
while getopts "w:p:m:k:j:h" option; do
    case "$option" in
        w) workload="$OPTARG" ;;
        p) player="$OPTARG" ;;
        m) modes="$OPTARG" ;;
        k) kinds_list="$OPTARG" ;;
        j) jobs="$OPTARG" ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
case "$workload" in
    sprites|particles) ;;
    *) echo "instructions.sh: unknown workload '$workload' (sprites, particles)" >&2; exit 2 ;;
esac
count="${COUNT:-10000}"
size="${SIZE:-32}"
first="${FIRST:-66}"
move="${MOVE:-no}"
case "$move" in
    yes|no) ;;
    *) echo "instructions.sh: MOVE is yes or no, not '$move'" >&2; exit 2 ;;
esac
floor="${FLOOR:-$(dirname "$player")/../fennec_bench_fill_floor}"
[ -x "$player" ] || { echo "instructions.sh: no player at $player" >&2; exit 2; }
[ -x "$floor" ] || { echo "instructions.sh: no fill floor at $floor (build it, or set FLOOR)" >&2; exit 2; }
for tool in valgrind love xvfb-run; do
    command -v "$tool" > /dev/null || { echo "instructions.sh: needs $tool (Debian packages valgrind, love, xvfb)" >&2; exit 2; }
done
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ "$workload" = sprites ]; then
    cp -r "$bench/bunnymark/game" "$work/game"
    cp -r "$bench/bunnymark/peer" "$work/peer"
    python3 "$bench/bunnymark/make_images.py" "$work/game"
    printf "count %s\nsize %s\nmode batch\nmove %s\n" "$count" "$size" "$move" > "$work/game/bunnymark.txt"
    floor_scene=(--scene sprites --size "$size")
    picture="$count sprites of $size pixels, $([ "$move" = yes ] && echo moving || echo "not moving")"
else
    cp -r "$bench/sidebyside/particles/game" "$work/game"
    cp -r "$bench/sidebyside/particles/peer" "$work/peer"
    cp "$bench/sidebyside/peer_conf.lua" "$work/peer/conf.lua"
    python3 "$bench/sidebyside/make_files.py" particles "$work/game"
    python3 "$bench/sidebyside/make_files.py" particles "$work/peer"
    # The game's own timing never ends it: the player's --frames does.
    printf "count %s\nwarmup 100000\n" "$count" > "$work/game/workload.txt"
    floor_scene=(--scene particles --texture "$work/game/res/dot.png")
    picture="$count particles of 16 pixels"
fi
cp "$bench/sidebyside/benchmark_game.lua" "$work/game/scripts/"
cp "$bench/sidebyside/peer_timer.lua" "$work/peer/"

# The command of `kind` in `mode` that draws exactly `frames` frames, under callgrind writing
# to `out` (inside xvfb-run and env, so that the program itself is counted).
command_for() {
    local kind="$1" mode="$2" frames="$3" out="$4"
    local prefix=()
    if [ "$mode" = window ]; then
        prefix=(xvfb-run -a -s "-screen 0 1024x768x24")
    elif [ "$kind" = gl ] || [ "$kind" = love ]; then
        prefix=(env SDL_VIDEODRIVER=offscreen)
    fi
    prefix+=(valgrind --tool=callgrind "--callgrind-out-file=$out")
    local command=()
    case "$kind" in
        es2)
            local target=(--surface surfaceless --target fbo-ds)
            [ "$mode" = window ] && target=(--surface sdl --target default-ds)
            command=("$floor" "${floor_scene[@]}" --api es2 "${target[@]}" --count "$count" --clear all --warmup 0
                     --frames "$frames") ;;
        gl) command=("$floor" "${floor_scene[@]}" --api gl --surface sdl --target default --count "$count"
                     --warmup 0 --frames "$frames") ;;
        fennec)
            command=("$player" --fixed-dt --size 960x640 --writable "$work/writable" --frames "$frames" "$work/game")
            [ "$mode" = headless ] && command=("$player" --headless "${command[@]:1}") ;;
        love)
            # The particles' peer ends 10 frames after its warm-up when given no seconds; the
            # bunnymark's times FRAMES frames after 30.
            if [ "$workload" = sprites ]; then
                command=(love "$work/peer" "$count" "$size" $((frames - 30)) 30 0 "$move")
            else
                command=(love "$work/peer" "$count" $((frames - 10)) 0)
            fi ;;
    esac
    echo "${prefix[@]@Q} ${command[@]@Q}"
}

IFS=, read -r -a kinds <<< "$kinds_list"
IFS=, read -r -a mode_list <<< "$modes"
jobs_file="$work/jobs"
: > "$jobs_file"
for mode in "${mode_list[@]}"; do
    for kind in "${kinds[@]}"; do
        for frames in "$first" $((first + 4)); do
            name="$mode.$kind.$frames"
            echo "$(command_for "$kind" "$mode" "$frames" "$work/$name.cg") > $work/$name.log 2>&1" \
                "|| echo failed > $work/$name.failed" >> "$jobs_file"
        done
    done
done
xargs -P "$jobs" -I{} -d '\n' bash -c {} < "$jobs_file"

# Millions of instructions a frame of `kind` in `mode`.
per_frame() {
    local name="$1.$2" a b
    for frames in "$first" $((first + 4)); do
        if [ -e "$work/$name.$frames.failed" ] || [ ! -s "$work/$name.$frames.cg" ]; then
            echo "instructions.sh: $2 ($1) failed; its output:" >&2
            tail -n 20 "$work/$name.$frames.log" >&2
            return 1
        fi
    done
    a=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/$name.$first.cg")
    b=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/$name.$((first + 4)).cg")
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.1f", (b - a) / 4 / 1e6 }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", b / a }'
}

echo "$picture; million instructions a frame (callgrind, LP_NUM_THREADS=0, LP_PERF=${LP_PERF:-})"
printf "%-9s" mode
for kind in "${kinds[@]}"; do printf " %8s" "$kind"; done
printf " | %14s %11s %11s %12s\n" "fennec/rawES2" "LOVE/rawGL" "rawES2/GL" "fennec/LOVE"
for mode in "${mode_list[@]}"; do
    declare -A figures=()
    printf "%-9s" "$mode"
    for kind in "${kinds[@]}"; do
        figures[$kind]=$(per_frame "$mode" "$kind") || exit 1
        printf " %8s" "${figures[$kind]}"
    done
    # Ratios as for frame rates: the second's cost over the first's.
    pair() { [ -n "${figures[$1]:-}" ] && [ -n "${figures[$2]:-}" ] && ratio "${figures[$1]}" "${figures[$2]}" || echo -; }
    printf " | %14s %11s %11s %12s\n" "$(pair fennec es2)" "$(pair love gl)" "$(pair es2 gl)" "$(pair fennec love)"
    unset figures
done
