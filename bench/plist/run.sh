#!/usr/bin/env bash
# Property-list reading beside python3's plistlib, in the same run. Writes with plistlib a
# sprite-sheet-like list of about 5 MB in the binary form and in XML, and an array of 1,000,000
# integers in both forms; then, in interleaved rounds, times plistlib reading each file (one
# python process a round, only the load timed: plistlib.load from the file and plistlib.loads
# from bytes already read) and build/fennec_bench_plist reading the same files (from the path,
# and from bytes in memory). Prints each median over the rounds and the ratio engine/plistlib.
# Then the first reads: each sheet read once in a fresh process by each side, in alternated
# order, the read timed alone, with the process's peak resident memory; their medians.
#   bash bench/plist/run.sh [-b BUILD] [-n ROUNDS] [-r READS] [-m MEGABYTES] [-i ITEMS] [-o DIR]
# -n rounds (default 5), -r reads of each file in a round, each side (default 3; a round's
# figure is their median), -m the sheets' size (default 5), -i the arrays' items (default
# 1000000; 0 leaves them out), -o where the files go (default a temporary folder, removed).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build rounds=5 reads=3 megabytes=5 items=1000000 out=""
while getopts b:n:r:m:i:o: option; do
  case "$option" in
    b) build=$OPTARG ;;
    n) rounds=$OPTARG ;;
    r) reads=$OPTARG ;;
    m) megabytes=$OPTARG ;;
    i) items=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
program="$build/fennec_bench_plist"
[ -x "$program" ] || { echo "plist bench: $program is not built (cmake --build $build --target fennec_bench_plist)" >&2; exit 2; }
# A program older than its sources measures another reader, or knows no --first: it took that
# for a file name and the first reads ended the script with one line on stderr.
for source in bench/plist/PlistBench.cpp platform_linux/plist/*.cpp fennec/cocoa/CCDictionary.cpp; do
  if [ "$program" -ot "$source" ]; then
    echo "plist bench: $program is older than $source (cmake --build $build --target fennec_bench_plist)" >&2
    exit 2
  fi
done
if [ -z "$out" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

# The files. A sheet's frames are as a sprite-sheet packer writes them: a rectangle, offset
# and sizes as "{...}" strings, a rotation flag, an anchor of two reals, an index, a scale, a
# few aliases and triangle indices; its metadata holds a texture name, a format and a size.
python3 - "$out" "$megabytes" "$items" <<'EOF'
import plistlib
import sys

out, megabytes, items = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])


def sheet(frames):
    entries = {}
    for i in range(frames):
        w, h = 8 + i % 120, 8 + (i * 7) % 120
        entries["sprites/level_%02d/sprite_%06d.png" % (i % 40, i)] = {
            "frame": "{{%d,%d},{%d,%d}}" % ((i * 37) % 4096, (i * 53) % 4096, w, h),
            "offset": "{%d,%d}" % (i % 5 - 2, i % 3 - 1),
            "rotated": i % 4 == 0,
            "sourceColorRect": "{{%d,%d},{%d,%d}}" % (i % 3, i % 5, w, h),
            "sourceSize": "{%d,%d}" % (w + i % 3, h + i % 5),
            "anchor": [0.5, 0.25 + (i % 4) * 0.125],
            "aliases": ["alias_%d_%d" % (i, k) for k in range(i % 3)],
            "index": i,
            "scale": 1.0 + (i % 7) / 8,
            "triangles": [(i + k) % 1000 for k in range(6)],
        }
    return {"frames": entries,
            "metadata": {"format": 3, "textureFileName": "atlas.png", "size": "{4096,4096}", "premultiplyAlpha": False}}


def write(path, value, fmt):
    with open(path, "wb") as f:
        plistlib.dump(value, f, fmt=fmt, sort_keys=False)


target = megabytes * 1024 * 1024
for name, fmt in (("sheet.bplist", plistlib.FMT_BINARY), ("sheet.plist", plistlib.FMT_XML)):
    # Sized from a sample, then once more from the first try: the binary form's references
    # widen as the objects grow in number.
    frames = 2000
    for _ in range(2):
        frames = int(frames * target / len(plistlib.dumps(sheet(frames), fmt=fmt)))
    write("%s/%s" % (out, name), sheet(frames), fmt)
    print("plist bench: %s: a sheet of %d frames" % (name, frames))
if items > 0:
    array = [(i * 7919) % 1000003 - 500000 for i in range(items)]
    write("%s/array.bplist" % out, array, plistlib.FMT_BINARY)
    write("%s/array.plist" % out, array, plistlib.FMT_XML)
    print("plist bench: array.bplist, array.plist: %d integers" % items)
EOF
files=("$out/sheet.bplist" "$out/sheet.plist")
engine_args=("$out/sheet.bplist" "$out/sheet.plist")
if [ "$items" -gt 0 ]; then
  files+=("$out/array.bplist" "$out/array.plist")
  engine_args+=(--array "$out/array.bplist" --array "$out/array.plist")
fi
ls -l "${files[@]}" | awk '{ printf "plist bench: %s %.1f MB\n", $NF, $5 / 1048576 }'

# Each line of results: <file> <reader> <milliseconds, the median of the round's reads>.
results="$out/results"
: >"$results"
run_plistlib() {
  python3 - "$reads" "${files[@]}" <<'EOF' >>"$results"
import plistlib
import statistics
import sys
import time

reads, files = int(sys.argv[1]), sys.argv[2:]
for path in files:
    with open(path, "rb") as f:
        data = f.read()
    for mode in ("load", "loads"):
        times = []
        for _ in range(reads):
            if mode == "load":
                with open(path, "rb") as f:
                    start = time.perf_counter()
                    plistlib.load(f)
                    elapsed = time.perf_counter() - start
            else:
                start = time.perf_counter()
                plistlib.loads(data)
                elapsed = time.perf_counter() - start
            times.append(elapsed * 1000)
        print(path, "plistlib-" + mode, statistics.median(times))
EOF
}
run_engine() {
  "$program" --reads "$reads" "${engine_args[@]}" |
    awk '$1 == "plist-bench:" { print $2, "engine-" $3, $10 }' >>"$results"
}
for round in $(seq 1 "$rounds"); do
  # Alternated, so neither side always runs on a machine the other has just warmed.
  if [ $((round % 2)) = 1 ]; then run_plistlib; run_engine; else run_engine; run_plistlib; fi
  echo "plist bench: round $round of $rounds done"
done

python3 - "$results" "${files[@]}" <<'EOF'
import collections
import os
import statistics
import sys

times = collections.defaultdict(list)
for line in open(sys.argv[1]):
    path, reader, milliseconds = line.split()
    times[(path, reader)].append(float(milliseconds))
print("%-14s %14s %14s %6s %16s %14s %6s" % ("file", "plistlib.load", "engine path", "ratio",
                                          "plistlib.loads", "engine memory", "ratio"))
for path in sys.argv[2:]:
    def median(reader):
        return statistics.median(times[(path, reader)]) if times[(path, reader)] else float("nan")
    load, path_read = median("plistlib-load"), median("engine-path")
    loads, memory_read = median("plistlib-loads"), median("engine-memory")
    print("%-14s %11.1f ms %11.1f ms %6.2f %13.1f ms %11.1f ms %6.2f" % (
        os.path.basename(path), load, path_read, path_read / load, loads, memory_read, memory_read / loads))
EOF

# First reads: a fresh process for each read, as a game's first use of a sheet.
first="$out/first"
: >"$first"
first_plistlib() {
  python3 - "$1" <<'EOF' >>"$first"
import plistlib
import resource
import sys
import time

path = sys.argv[1]
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
with open(path, "rb") as f:
    start = time.perf_counter()
    plistlib.load(f)
    elapsed = time.perf_counter() - start
print(path, "plistlib", elapsed * 1000, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, before)
EOF
}
first_engine() {
  local said row
  if ! said=$("$program" --first "$1" 2>&1); then
    printf 'plist bench: the first read of %s failed:\n%s\n' "$1" "$said" >&2
    exit 1
  fi
  row=$(awk '$1 == "plist-bench:" && $3 == "first" { print $2, "engine", $4, $7, $10 }' <<<"$said")
  [ -n "$row" ] || { printf 'plist bench: no first read of %s in:\n%s\n' "$1" "$said" >&2; exit 1; }
  echo "$row" >>"$first"
}
for round in $(seq 1 "$rounds"); do
  for sheet in "$out/sheet.bplist" "$out/sheet.plist"; do
    if [ $((round % 2)) = 1 ]; then
      first_plistlib "$sheet"; first_engine "$sheet"
    else
      first_engine "$sheet"; first_plistlib "$sheet"
    fi
  done
done
python3 - "$first" "$out/sheet.bplist" "$out/sheet.plist" <<'EOF'
import collections
import os
import statistics
import sys

rows = collections.defaultdict(list)
for line in open(sys.argv[1]):
    path, reader, milliseconds, peak, before = line.split()
    rows[(path, reader)].append((float(milliseconds), int(peak), int(before)))
print("first read, a fresh process each (medians; peak resident memory of the process, before the read in brackets):")
print("%-14s %12s %12s %6s %22s %22s" % ("file", "plistlib", "engine", "ratio", "plistlib peak", "engine peak"))
for path in sys.argv[2:]:
    def median(reader, i):
        return statistics.median(r[i] for r in rows[(path, reader)])
    p, e = median("plistlib", 0), median("engine", 0)
    print("%-14s %9.1f ms %9.1f ms %6.2f %11.1f MB (%5.1f) %11.1f MB (%5.1f)" % (
        os.path.basename(path), p, e, e / p, median("plistlib", 1) / 1024, median("plistlib", 2) / 1024,
        median("engine", 1) / 1024, median("engine", 2) / 1024))
EOF
