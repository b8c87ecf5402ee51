#!/usr/bin/env bash
# Builds Fennec and runs the sample game: in a window when a display exists,
# headless with a screenshot otherwise. Headless, every frame is a fixed 1/60 s step,
# so the last frame is the README's picture (docs/sample-game.png).
# FENNEC_PLAYER names a player already built (the tests run the script that way): then
# nothing is installed or built, and the screenshot goes to that player's build folder.
# JOBS=N limits the build to N compilers at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/jobs.sh

player="${FENNEC_PLAYER:-}"
if [ -z "$player" ]; then
  bash tools/install-deps.sh
  cmake -S . -B build -G Ninja
  cmake --build build -j "$jobs" --target fennec-player
  player=build/player/fennec-player
fi
game=samples/game

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-sample: starting the sample game in a window (close it, or press Ctrl+C, to end)"
  exec "$player" "$game" "$@"
fi

screenshot="$(cd "$(dirname "$player")/.." && pwd)/sample-screenshot.png"
echo "run-sample: no display; running the sample game headless for 600 frames"
"$player" --headless --fixed-dt --frames 600 --screenshot "$screenshot" "$game" "$@"
echo "run-sample: the last frame is in $screenshot"
