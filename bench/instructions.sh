#!/bin/sh
# Instructions per call of a benchmark program's cases, counted by callgrind, so a loaded
# machine cannot move the figures; each case's ratio to its baseline follows.
#   bench/instructions.sh BENCH_PROGRAM 'case=baseline case=baseline ...' [benchmark flags]
# Example:
#   bench/instructions.sh build/fennec_lua_bench \
#     'Bound_SetPosition=Raw_SetPosition Engine_ScheduleHandlerCall=Raw_HandlerCall'
set -eu
program=$1
pairs=$2
shift 2
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" "$program" --benchmark_min_time=0.05 "$@" \
    >"$out/log" 2>&1 || { tail -20 "$out/log" >&2; exit 1; }
# Each dump: "desc: Trigger: Client Request: NAME calls=N" and "totals: IR". A case's longest
# run counts.
for f in "$out"/cg.*; do
    awk '/^desc: Trigger: Client Request:/ { name = $5; sub(/calls=/, "", $6); calls = $6 }
         /^totals:/ { if (name != "" && calls > 0) printf "%s %s %s\n", name, calls, $2 }' "$f"
done | sort -k1,1 -k2,2nr | awk '!seen[$1]++ { printf "%s %.1f\n", $1, $3 / $2 }' >"$out/per_call"
printf '%-36s %14s %-28s %14s %8s\n' case instr/call baseline instr/call ratio
for pair in $pairs; do
    name=${pair%%=*}
    base=${pair#*=}
    awk -v n="$name" -v b="$base" '$1 == n { v = $2 } $1 == b { w = $2 }
        END { if (v != "" && w != "") printf "%-36s %14.1f %-28s %14.1f %7.2fx\n", n, v, b, w, v / w }' "$out/per_call"
done
