#!/usr/bin/env bash
# Builds Fennec and runs every test: the normal build, then the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then fuzzes every reader of outside bytes
# for a bounded time. Usage: [JOBS=N] tools/test.sh [--no-asan] [--no-fuzz]
# JOBS limits the compilers, the tests and the fuzzers running at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/jobs.sh

bash tools/install-deps.sh

# Software GL draws on the calling thread: reproducible pixels, no rasteriser
# threads alive when the leak checker scans at exit.
export LP_NUM_THREADS=0
# ccache hits across checkouts in other folders (CI clones afresh each run).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
asan=1 fuzz=1
for arg in "$@"; do
  case "$arg" in
    --no-asan) asan=0 ;;
    --no-fuzz) fuzz=0 ;;
  esac
done

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== Fennec: build and test (RelWithDebInfo)"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "$asan" = 1 ]; then
  echo "== Fennec: build and test under ASan + UBSan"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DFENNEC_SANITIZE=ON
fi

if [ "$fuzz" = 1 ]; then
  # Only the readers and their targets build with clang; 30 s per target, two at a time
  # (one when JOBS is 1).
  echo "== Fennec: fuzz the readers (libFuzzer, ASan + UBSan)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFENNEC_FUZZ=ON
  cmake --build build-fuzz -j "$jobs" --target fuzz_all
  tools/fuzz.sh --build build-fuzz --check
  tools/fuzz.sh --build build-fuzz --seconds 30 --jobs $((jobs < 2 ? jobs : 2))
fi
