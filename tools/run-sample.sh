#!/usr/bin/env bash
# Builds Fennec and runs the sample game: in a window when a display exists,
# headless with a screenshot otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target fennec-player

player=build/player/fennec-player
game=samples/game

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-sample: starting the sample game in a window (close it, or press Ctrl+C, to end)"
  exec "$player" "$game" "$@"
fi

screenshot="$PWD/build/sample-screenshot.png"
echo "run-sample: no display; running the sample game headless for 600 frames"
"$player" --headless --frames 600 --screenshot "$screenshot" "$game" "$@"
echo "run-sample: the last frame is in $screenshot"
