#!/usr/bin/env bash
# Builds Fennec and runs the sample game: in a window when a display exists,
# headless with a screenshot otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "run-sample: the Fennec player does not exist yet; there is no sample game to run." >&2
echo "run-sample: 'bash tools/test.sh' builds the engine and runs its tests." >&2
exit 1
