#!/usr/bin/env bash
# Runs the libFuzzer targets built with -DFENNEC_FUZZ=ON.
#   tools/fuzz.sh [--build DIR] [--seconds N] [--runs N] [--workers N] [--jobs N]
#                 [--timeout N] [--corpus DIR] [--check] [--summary] [target...]
# Each target runs N seconds (default 30) on its seeds, its regression inputs and, with
# --corpus, a persistent corpus DIR/<target> that keeps what it finds; --jobs targets run at once.
# --timeout (default 10) is the seconds one input may take before it counts as a finding: raise
# it for a long run that shares a busy machine. --runs ends a target after that many executions
# in all (the time limit is then off unless --seconds is given too); --workers runs that many
# processes per target on the shared corpus.
# With --corpus each finished target appends its executions, coverage and features to
# DIR/campaign.log; --summary prints each target's executions in all from that log. A long
# run stops cleanly with `pkill -INT -f fuzz/fuzz_`: the executions so far are logged too, and
# no further target starts.
# A finding fails the run and prints the report and the input in base64. --check instead
# runs the planted-bug target and fails unless the harness reports it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz seconds="" runs="" timeout=10 workers=1 jobs=2 corpus="" check=0 summary=0 targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --check) check=1; shift ;;
    --summary) summary=1; shift ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [ "$summary" = 1 ]; then
  [ -n "$corpus" ] && [ -f "$corpus/campaign.log" ] || { echo "fuzz.sh: --summary needs --corpus with a campaign.log" >&2; exit 2; }
  # Executions add up over the log's runs; coverage, features and corpus are the latest.
  awk '{ for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
         t = $2; runs[t] += v["runs"]; cov[t] = v["cov"]; ft[t] = v["ft"]; corp[t] = v["corpus"] }
       END { printf "%-12s %12s %6s %7s %7s\n", "target", "executions", "cov", "ft", "corpus"
             for (t in runs) printf "%-12s %12d %6d %7d %7d\n", t, runs[t], cov[t], ft[t], corp[t] }' \
    "$corpus/campaign.log" | (read -r header; echo "$header"; sort)
  exit 0
fi
if [ -z "$seconds" ] && [ -z "$runs" ]; then seconds=30; fi
budget=()
[ -n "$seconds" ] && budget+=(-max_total_time="$seconds")
[ -n "$runs" ] && budget+=(-runs=$(( (runs + workers - 1) / workers )))

# A file that claims gigabytes, a loop and a leak are findings like a crash.
LIMITS=(-malloc_limit_mb=512 -rss_limit_mb=2048 -timeout="$timeout" -detect_leaks=1)
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LP_NUM_THREADS=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run_target() {
  local target=$1 binary="$build/fuzz/fuzz_$1"
  local work="$out/$target" inputs=()
  mkdir -p "$work/new"
  [ -n "$corpus" ] && { mkdir -p "$corpus/$target"; inputs+=("$corpus/$target"); } || inputs+=("$work/new")
  for folder in fuzz/corpus/$target fuzz/regressions/$target; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  local dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  local status=0 pids=() worker
  for worker in $(seq 1 "$workers"); do
    "$binary" "${LIMITS[@]}" "${dict[@]}" "${budget[@]}" -artifact_prefix="$work/" \
      -print_final_stats=1 "${inputs[@]}" >"$work/log.$worker" 2>&1 &
    pids+=($!)
  done
  # A worker's finding ends its siblings: the report is what counts.
  local alive=("${pids[@]}") finished code interrupted=0
  while [ ${#alive[@]} -gt 0 ]; do
    finished=""
    # 72 is libFuzzer's exit after an interrupt: a stop, not a finding.
    wait -n -p finished "${alive[@]}" && code=0 || code=$?
    if [ "$code" = 72 ]; then
      interrupted=1
      touch "$out/interrupted"
    elif [ "$code" != 0 ]; then
      status=1
      kill "${alive[@]}" 2>/dev/null || true
    fi
    local still=()
    for worker in "${alive[@]}"; do
      [ "$worker" = "$finished" ] || still+=("$worker")
    done
    alive=("${still[@]}")
  done
  cat "$work"/log.* >"$work/log"
  if [ "$status" = 0 ]; then
    local executed cov features
    executed=$(grep -hE '^stat::number_of_executed_units' "$work"/log.* | awk '{n += $2} END {print n + 0}')
    cov=$(for log in "$work"/log.*; do grep -oE 'cov: [0-9]+' "$log" | tail -1; done | awk '{print $2}' | sort -n | tail -1)
    features=$(for log in "$work"/log.*; do grep -oE 'ft: [0-9]+' "$log" | tail -1; done | awk '{print $2}' | sort -n | tail -1)
    local ending="no finding"
    [ "$interrupted" = 1 ] && ending="no finding (stopped early)"
    echo "fuzz: $target: $executed runs, cov: ${cov:-0}, ft: ${features:-0}, $ending"
    [ -n "$corpus" ] && echo "$(date -u +%FT%TZ) $target runs=$executed cov=${cov:-0} ft=${features:-0}" \
      "corpus=$(ls "$corpus/$target" | wc -l)" >>"$corpus/campaign.log"
    return 0
  fi
  echo "fuzz: $target: FINDING"
  grep -vE '^#[0-9]+' "$work/log" | tail -80
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
    [ -f "$artifact" ] || continue
    echo "fuzz: $target: input $(basename "$artifact") (base64):"
    base64 -w 76 "$artifact"
  done
  return 1
}

if [ "$check" = 1 ]; then
  # Starts from the planted trigger's prefix so the check is fast and certain.
  mkdir -p "$out/planted"
  printf 'FUZ' >"$out/planted/seed"
  if "$build/fuzz/fuzz_planted_oob" "${LIMITS[@]}" -max_total_time=60 -artifact_prefix="$out/" \
       "$out/planted" >"$out/planted.log" 2>&1; then
    echo "fuzz: check FAILED: the planted out-of-bounds read was not reported"
    tail -20 "$out/planted.log"
    exit 1
  fi
  if ! grep -q "heap-buffer-overflow" "$out/planted.log"; then
    echo "fuzz: check FAILED: the planted target stopped without the expected report"
    tail -20 "$out/planted.log"
    exit 1
  fi
  echo "fuzz: check passed: the planted out-of-bounds read was reported"
  # The bookkeeping of long runs: a run bounded by executions over two workers logs them all,
  # and the summary adds them up.
  "$PWD/tools/fuzz.sh" --build "$build" --runs 2000 --workers 2 --corpus "$out/runs" base64 >"$out/runs.log" 2>&1 ||
    { echo "fuzz: check FAILED: a bounded run of base64 failed"; tail -20 "$out/runs.log"; exit 1; }
  executed=$("$PWD/tools/fuzz.sh" --corpus "$out/runs" --summary | awk '$1 == "base64" { print $2 }')
  if [ "${executed:-0}" != 2000 ]; then
    echo "fuzz: check FAILED: 2000 runs over two workers were summed up as ${executed:-nothing}"
    cat "$out/runs.log" "$out/runs/campaign.log"
    exit 1
  fi
  echo "fuzz: check passed: 2000 runs over two workers were logged and summed up"
  exit 0
fi

if [ ${#targets[@]} -eq 0 ]; then
  # Every target CMake built, the test-only ones aside.
  for binary in "$build"/fuzz/fuzz_*; do
    name=${binary##*/fuzz_}
    [ "$name" = planted_oob ] || targets+=("$name")
  done
fi

status=0
pids=()
started=()
for target in "${targets[@]}"; do
  # An interrupt stops the whole run: no target starts after one.
  [ -e "$out/interrupted" ] && break
  run_target "$target" >"$out/$target.report" 2>&1 &
  started+=("$target")
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for target in "${started[@]}"; do
  cat "$out/$target.report"
done
exit $status
