#!/bin/bash
# The side-by-side benchmark: each workload as a Fennec game and as the same work done the
# idiomatic way in the peer engine LÖVE 11.4, run in interleaved pairs (the one that starts
# a pair alternates), both pinned to the same cores with the same number of llvmpipe
# rasteriser threads, at 960x640 with no vertical sync, in a window under Xvfb and headless.
# It prints each engine's median frame rate and the ratio Fennec / LÖVE.
#
#   bench/sidebyside/run.sh [-p PLAYER] [-m window,headless] [-n PAIRS] [-s SECONDS]
#                           [-c CPUS] [WORKLOAD...]
#
#   -p  the player (default: build/player/fennec-player of this checkout)
#   -m  the modes, window and/or headless (default: both)
#   -n  pairs per workload and mode (default 5)
#   -s  the least wall time each run times, after its warm-up frames (default 4)
#   -c  the cores both engines are pinned to, as taskset takes them (default 0-3);
#       LP_NUM_THREADS follows their number unless it is set
#   WORKLOAD  any of: bunnymark-10k-2 bunnymark-10k-32 bunnymark-100k-2 bunnymark-100k-32
#             particles-10k particles-50k labels-1000 labels-unseen-1000 tilemap-200
#             (default: all of them). labels-1000 gives each label a number another label
#             showed the frame before; labels-unseen-1000 numbers no label showed for 13 frames.
#
# Headless, the player draws with --headless (EGL surfaceless) and LÖVE through SDL's
# offscreen video driver (an EGL pbuffer, no display server); in a window both run under
# xvfb-run. The player runs with --fixed-dt; the peers step their scenes by 1/60 s a frame
# the same way. Each run times its own frames (warm-up frames first, then at least SECONDS
# of frames) and prints "fps <value>", so start-up is never in a figure. RAW=1 also prints
# every run's figure. Needs `love` and `xvfb-run` (Debian packages love, xvfb).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="$(dirname "$here")"
player="$bench/../build/player/fennec-player"
modes="window,headless"
pairs=5
seconds=4
cpus="0-3"
while getopts "p:m:n:s:c:h" option; do
    case "$option" in
        p) player="$OPTARG" ;;
        m) modes="$OPTARG" ;;
        n) pairs="$OPTARG" ;;
        s) seconds="$OPTARG" ;;
        c) cpus="$OPTARG" ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
all="bunnymark-10k-2 bunnymark-10k-32 bunnymark-100k-2 bunnymark-100k-32 particles-10k particles-50k labels-1000 labels-unseen-1000 tilemap-200"
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] || read -r -a workloads <<< "$all"
for w in "${workloads[@]}"; do
    case " $all " in *" $w "*) ;; *) echo "run.sh: unknown workload '$w' (known: $all)" >&2; exit 2 ;; esac
done
for m in ${modes//,/ }; do
    case "$m" in window|headless) ;; *) echo "run.sh: unknown mode '$m' (window, headless)" >&2; exit 2 ;; esac
done
[ -x "$player" ] || { echo "run.sh: no player at $player (build it, or give -p PLAYER)" >&2; exit 2; }
for tool in love xvfb-run taskset; do
    command -v "$tool" > /dev/null || { echo "run.sh: needs $tool (Debian packages love, xvfb, util-linux)" >&2; exit 2; }
done
# The number of cores in the list, for the rasteriser threads.
core_count=$(python3 -c 'import sys
n = 0
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    n += int(b or a) - int(a) + 1
print(n)' "$cpus")
export LP_NUM_THREADS="${LP_NUM_THREADS:-$core_count}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")
warmup=60

# Lays out workload $1's game and peer folders in $work/$1 and sets `game_args`
# (workload.txt lines) and `peer_args` (the peer's arguments after its folder).
prepare() {
    local name="$1" kind count size step dir="$work/$1"
    kind="${name%%-*}"
    rm -rf "$dir"
    mkdir -p "$dir"
    case "$kind" in
        bunnymark)
            IFS=- read -r _ count size <<< "$name"
            count="${count%k}000"
            cp -r "$bench/bunnymark/game" "$dir/game"
            cp -r "$bench/bunnymark/peer" "$dir/peer"
            python3 "$bench/bunnymark/make_images.py" "$dir/game"
            printf "count %s\nsize %s\nmode batch\nwarmup %s\nseconds %s\n" "$count" "$size" "$warmup" "$seconds" \
                > "$dir/game/bunnymark.txt"
            peer_args=("$count" "$size" 10 "$warmup" "$seconds")
            ;;
        particles|labels|tilemap)
            cp -r "$here/$kind/game" "$dir/game"
            cp -r "$here/$kind/peer" "$dir/peer"
            cp "$here/peer_conf.lua" "$dir/peer/conf.lua"
            if [ "$kind" != labels ]; then
                python3 "$here/make_files.py" "$kind" "$dir/game"
                python3 "$here/make_files.py" "$kind" "$dir/peer"
            fi
            printf "warmup %s\nseconds %s\n" "$warmup" "$seconds" > "$dir/game/workload.txt"
            peer_args=("$warmup" "$seconds")
            if [ "$kind" != tilemap ]; then
                count="${name##*-}"
                count="${count%k}"
                [ "$count" = "${name##*-}" ] || count="${count}000"
                printf "count %s\n" "$count" >> "$dir/game/workload.txt"
                peer_args=("$count" "${peer_args[@]}")
            fi
            if [ "$kind" = labels ]; then
                step=1
                [ "$name" = "labels-unseen-${name##*-}" ] && step=13
                printf "step %s\n" "$step" >> "$dir/game/workload.txt"
                peer_args+=("$step")
            fi
            ;;
    esac
    # The frame timing every game and peer shares.
    cp "$here/benchmark_game.lua" "$dir/game/scripts/"
    cp "$here/peer_timer.lua" "$dir/peer/"
}

# One run: engine $1 (fennec, love) in mode $2 on workload folder $3; prints its fps.
run_once() {
    local engine="$1" mode="$2" dir="$3" log="$work/log" fps
    local command
    if [ "$engine" = fennec ]; then
        command=("$player" --fixed-dt --size 960x640 --writable "$dir/writable" "$dir/game")
        [ "$mode" = headless ] && command=("$player" --headless "${command[@]:1}")
    else
        command=(love "$dir/peer" "${peer_args[@]}")
    fi
    if [ "$mode" = window ]; then
        taskset -c "$cpus" "${xvfb[@]}" "${command[@]}" > "$log" 2>&1 || true
    elif [ "$engine" = love ]; then
        SDL_VIDEODRIVER=offscreen taskset -c "$cpus" "${command[@]}" > "$log" 2>&1 || true
    else
        taskset -c "$cpus" "${command[@]}" > "$log" 2>&1 || true
    fi
    fps=$(grep -o 'fps [0-9.]*' "$log" | tail -n 1 | cut -d' ' -f2)
    if [ -z "$fps" ]; then
        echo "run.sh: $engine ($mode) printed no frame rate; its output:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
    echo "$fps"
}

median() {
    printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

load() {
    cut -d' ' -f1-3 /proc/loadavg
}

echo "cores $cpus, LP_NUM_THREADS=$LP_NUM_THREADS, 960x640, $pairs pairs, ${seconds} s timed a run after $warmup frames"
echo "player $player"
echo "load average at the start: $(load) (of $(nproc) cores)"
header=$(printf "%-18s" workload)
for m in ${modes//,/ }; do
    header+=$(printf " | %-8s %9s %9s %7s" "$m" fennec love ratio)
done
echo "$header"
for w in "${workloads[@]}"; do
    prepare "$w"
    line=$(printf "%-18s" "$w")
    for m in ${modes//,/ }; do
        fennec=()
        peer=()
        for i in $(seq "$pairs"); do
            if [ $((i % 2)) -eq 1 ]; then
                fennec+=("$(run_once fennec "$m" "$work/$w")")
                peer+=("$(run_once love "$m" "$work/$w")")
            else
                peer+=("$(run_once love "$m" "$work/$w")")
                fennec+=("$(run_once fennec "$m" "$work/$w")")
            fi
        done
        [ "${RAW:-0}" = 1 ] && echo "  $w $m: fennec ${fennec[*]}; love ${peer[*]}" >&2
        f=$(median "${fennec[@]}")
        p=$(median "${peer[@]}")
        line+=$(printf " | %-8s %9.1f %9.1f %6.2fx" "" "$f" "$p" "$(awk -v a="$f" -v b="$p" 'BEGIN { print a / b }')")
    done
    echo "$line"
done
echo "load average at the end: $(load)"
