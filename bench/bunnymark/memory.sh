#!/bin/bash
# Resident memory per batched sprite: the player runs the bunnymark (batch mode, sprites moving)
# with N sprites and with none (or BASE), in a window under Xvfb (or headless), and after SECONDS
# reads each run's /proc/PID/smaps; the difference over N (N - BASE) is printed whole and by
# kind of mapping:
#   heap     the main thread's malloc heap (the sprites, the engine's arrays)
#   anon     anonymous mappings: other threads' malloc arenas (the render thread's, where the
#            GL driver keeps a frame's triangles), large allocations (the texture atlas's quads),
#            and LuaJIT's heap, which the game reports ("lua", from collectgarbage("count"))
#   file     pages of files, mostly libraries' code (LLVM's, for the shaders a frame compiles)
#
#   bench/bunnymark/memory.sh [-p PLAYER] [-m window|headless] [-s SECONDS] [-b BASE] [N:SIZE ...]
#
# Defaults: this checkout's player, window, 12 s, BASE 0, 100000:32 and 100000:2. With no
# sprite nothing is drawn and the sprites' shaders are never compiled: BASE 1 leaves that out. Rasteriser threads:
# LP_NUM_THREADS (default 4). The runs are pinned to cores 0-3 (CPUS to change). Needs
# xvfb-run for a window (Debian package xvfb).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
player="$here/../../build/player/fennec-player"
mode=window
seconds=12
base=0
while getopts "p:m:s:b:h" option; do
    case "$option" in
        p) player="$OPTARG" ;;
        m) mode="$OPTARG" ;;
        s) seconds="$OPTARG" ;;
        b) base="$OPTARG" ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(100000:32 100000:2)
case "$mode" in window|headless) ;; *) echo "memory.sh: unknown mode '$mode' (window, headless)" >&2; exit 2 ;; esac
[ -x "$player" ] || { echo "memory.sh: no player at $player (build it, or give -p PLAYER)" >&2; exit 2; }
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
cpus="${CPUS:-0-3}"

work="$(mktemp -d)"
pid=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$here/game" "$work/game"
cp "$here/../sidebyside/benchmark_game.lua" "$work/game/scripts/"
python3 "$here/make_images.py" "$work/game"

# One run of COUNT sprites of SIZE pixels: prints "total heap anon file lua" in KiB.
measure() {
    local count="$1" size="$2" log="$work/log" writable="$work/writable-$RANDOM$RANDOM" launcher=()
    printf "count %s\nsize %s\nmode batch\nheap yes\n" "$count" "$size" > "$work/game/bunnymark.txt"
    [ "$mode" = window ] && launcher=(xvfb-run -a -s "-screen 0 1024x768x24")
    local command=("$player" --fixed-dt --size 960x640 --writable "$writable" "$work/game")
    [ "$mode" = headless ] && command=("$player" --headless "${command[@]:1}")
    taskset -c "$cpus" "${launcher[@]}" "${command[@]}" > "$log" 2>&1 &
    sleep "$seconds"
    # The player itself, not the launcher: the one process given this run's writable folder.
    pid=$(pgrep -n -f -- "--writable $writable" || true)
    [ -n "$pid" ] || { echo "memory.sh: the player is not running; its output:" >&2; tail -n 20 "$log" >&2; exit 1; }
    python3 - "$pid" << 'EOF'
import re, sys
kinds = {"total": 0, "heap": 0, "anon": 0, "file": 0}
kind = None
with open(f"/proc/{sys.argv[1]}/smaps") as smaps:
    for line in smaps:
        mapping = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$", line)
        if mapping:
            path = mapping.group(1).strip()
            kind = "heap" if path == "[heap]" else "anon" if path == "" else "file" if path.startswith("/") else None
        elif line.startswith("Rss:"):
            kB = int(line.split()[1])
            kinds["total"] += kB
            if kind:
                kinds[kind] += kB
print(kinds["total"], kinds["heap"], kinds["anon"], kinds["file"], end=" ")
EOF
    local lua
    lua=$(grep -o 'lua heap [0-9]*' "$log" | tail -n 1 | cut -d' ' -f3)
    echo "${lua:-0}"
    kill "$pid"
    pid=""
    wait 2> /dev/null || true
}

echo "player $player, $mode, LP_NUM_THREADS=$LP_NUM_THREADS, cores $cpus, smaps read ${seconds} s in"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-14s %9s %9s %9s %9s %9s   (bytes a sprite: with N minus with %s, over the difference)\n" \
    case total heap anon file lua "$base"
for c in "${cases[@]}"; do
    IFS=: read -r count size <<< "$c"
    read -r t1 h1 a1 f1 l1 <<< "$(measure "$count" "$size")"
    read -r t0 h0 a0 f0 l0 <<< "$(measure "$base" "$size")"
    awk -v n="$((count - base))" -v c="$c" -v t="$((t1 - t0))" -v h="$((h1 - h0))" -v a="$((a1 - a0))" -v f="$((f1 - f0))" \
        -v l="$((l1 - l0))" 'BEGIN { k = 1024 / n; printf "%-14s %9.0f %9.0f %9.0f %9.0f %9.0f\n", c, t * k, h * k, a * k, f * k, l * k }'
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
