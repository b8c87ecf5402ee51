#!/usr/bin/env bash
# Line and region coverage of each reader by what its fuzz target's corpus reaches: the
# targets are built again with clang's source-based coverage (build-fuzz-cov), each runs
# every input of its seeds, its regression inputs and the persistent corpus once, and
# llvm-cov reports the reader's own source files.
#   tools/fuzz-coverage.sh [--corpus DIR] [target...]   (default DIR: ~/.cache/fennec-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

corpus=$HOME/.cache/fennec-fuzz targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --corpus) corpus=$2; shift 2 ;;
    -*) echo "fuzz-coverage.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

# The sources each target is there to test (extended regular expressions on repo paths).
declare -A READER=(
  [base64]='^fennec/support/base64\.cpp$'
  [xxtea]='^fennec/support/xxtea\.cpp$'
  [inflate]='^fennec/support/zip_support/ZipUtils\.cpp$'
  [ccz]='^fennec/support/zip_support/ZipUtils\.cpp$'
  [zip]='^fennec/support/zip_support/(CCZipFile|ZipEntryReader)\.cpp$'
  [tga]='^fennec/support/image_support/TGAlib\.cpp$'
  [image]='^(platform_linux/image/[A-Za-z]+\.cpp|fennec/platform/ios/CCImage\.cpp|fennec/platform/CCImageCommonWebp\.cpp)$'
  [plist]='^platform_linux/plist/PropertyList[A-Za-z]*\.cpp$'
  [bplist]='^platform_linux/plist/PropertyList[A-Za-z]*\.cpp$'
  [sax]='^fennec/platform/CCSAXParser\.cpp$'
  [config]='^fennec/CCConfiguration\.cpp$'
  [userdefault]='^(fennec/support/user_default/[A-Za-z]+\.cpp|platform_linux/plist/UserDefaultsStore\.cpp)$'
  [fnt]='^fennec/label_nodes/CCLabelBMFont\.cpp$'
  [charmap]='^fennec/label_nodes/CCLabelAtlas\.cpp$'
  [spritesheet]='^fennec/sprite_nodes/CCSpriteFrameCache\.cpp$'
  [animation]='^fennec/sprite_nodes/CCAnimationCache\.cpp$'
  [pvr]='^fennec/textures/CCTexturePVR\.cpp$'
  [chunks]='^scripting/lua/fennec_support/CCLuaStack\.cpp$'
  [lpack]='^scripting/lua/lua_extensions/lpack\.cpp$'
  [pb]='^scripting/lua/lua_extensions/pb\.cpp$'
  [http]='^platform_linux/network/HttpTransfer\.cpp$'
  [websocket]='^platform_linux/network/WebSocketTransport\.cpp$'
  [tmx]='^fennec/tilemap_parallax_nodes/CCTMXXMLParser\.cpp$'
  [armature]='^extensions/CCArmature/utils/CCDataReaderHelper\.cpp$'
  [particle]='^fennec/particle_nodes/CCParticleSystem(File)?\.cpp$'
  [updater]='^(extensions/AssetsManager/PackageArchive\.cpp|platform_linux/files/InstallFolder\.cpp)$'
  [ccbi]='^extensions/CCBReader/[A-Za-z]+\.cpp$'
)

build=build-fuzz-cov
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DFENNEC_FUZZ=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(printf '%s\n' "${!READER[@]}" | sort))
fi
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
llvmcov=$(command -v llvm-cov-14 || command -v llvm-cov)
export LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-12s %8s  %-20s  %s\n' target inputs 'lines covered' 'regions covered'
for target in "${targets[@]}"; do
  pattern=${READER[$target]:-}
  [ -n "$pattern" ] || { echo "fuzz-coverage.sh: no reader sources listed for $target" >&2; exit 2; }
  inputs=()
  for folder in "$corpus/$target" fuzz/corpus/$target fuzz/regressions/$target; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  count=$(find "${inputs[@]}" -type f | wc -l)
  # Each input once; a profile is written however the process ends.
  LLVM_PROFILE_FILE="$out/$target-%p.profraw" "$build/fuzz/fuzz_$target" -runs=0 -timeout=30 \
    "${inputs[@]}" >"$out/$target.log" 2>&1 || true
  "$profdata" merge -sparse "$out/$target"-*.profraw -o "$out/$target.profdata"
  # Paths in the profile are as the compiler saw them (relative to the build folder).
  "$llvmcov" export -summary-only "$build/fuzz/fuzz_$target" -instr-profile="$out/$target.profdata" |
    python3 -c '
import json, os, re, sys
target, count, pattern = sys.argv[1], int(sys.argv[2]), re.compile(sys.argv[3])
root = os.getcwd()
totals = {"lines": [0, 0], "regions": [0, 0]}
files = 0
for entry in json.load(sys.stdin)["data"][0]["files"]:
    path = os.path.relpath(os.path.normpath(entry["filename"]), root)
    if not pattern.search(path):
        continue
    files += 1
    for kind in totals:
        totals[kind][0] += entry["summary"][kind]["covered"]
        totals[kind][1] += entry["summary"][kind]["count"]
if files == 0:
    sys.exit("fuzz-coverage.sh: none of the sources of %s is in its profile" % target)
def share(kind):
    covered, count = totals[kind]
    return "%5.1f%% %-13s" % (100.0 * covered / max(count, 1), "(%d/%d)" % (covered, count))
print("%-12s %8d  %s  %s" % (target, count, share("lines"), share("regions")))
' "$target" "$count" "$pattern"
done
