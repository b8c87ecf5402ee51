#!/usr/bin/env bash
# Runs the timed tests three times with every core busy (two busy loops a core beside
# `ctest -j 8`), since a timed test must hold on a loaded machine as well as on a quiet one.
# Usage: tools/loaded-test.sh [BUILD_FOLDER] [CTEST_REGEX]; exits non-zero when any run failed.
set -uo pipefail

build=${1:-build}
# Every test that bounds a time, compares frames with the clock or waits on a deadline: the
# groups that hold them.
regex=${2:-'WebSocket|TextItemizer|LuaLoaderTest|FrameDriverTest|SpeedComparisonTest|PlayerStartUpTest|PlayerUpdate|AssetsManager|CCHTTPRequestTest|CommandFuzzJobsTest|PlayerEndlessLoopTest|PlayerStopSignalTest|PlayerWindowTest|PropertyList(Reader|Bounds|Data)Test'}
[ -d "$build" ] || { echo "loaded-test: no build folder $build" >&2; exit 2; }
export LP_NUM_THREADS=0

loops=()
stop_loops() {
  [ ${#loops[@]} -gt 0 ] && kill "${loops[@]}" 2>/dev/null
  wait "${loops[@]}" 2>/dev/null
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM HUP

for ((i = 0; i < 2 * $(nproc); i++)); do
  while :; do :; done &
  loops+=($!)
done

failed=0
for run in 1 2 3; do
  echo "== loaded run $run of 3 (load average $(cut -d' ' -f1 /proc/loadavg))"
  (cd "$build" && ctest -R "$regex" -j 8 --output-on-failure) || failed=$((failed + 1))
done
echo "== $failed of 3 loaded runs failed"
[ "$failed" -eq 0 ]
