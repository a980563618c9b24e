#!/usr/bin/env bash
# Installs what is needed (scripts/install-deps.sh, needs root on a fresh system),
# builds the program Tessaro and the simulated instrument tessaro-sim in Release
# (build/release/sim/tessaro-sim) and starts Tessaro. Without a display (no DISPLAY
# or WAYLAND_DISPLAY) it runs on a virtual X display through xvfb-run.
#   bash scripts/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
# Every option this build relies on is set, so a tree configured before by another
# script builds the same here.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_TESTS=OFF \
      -DTESSARO_BUILD_BENCH=OFF -DTESSARO_BUILD_UI=ON -DTESSARO_FUZZ=OFF -DTESSARO_SANITIZE=OFF \
      -DTESSARO_TSAN=OFF >/dev/null
cmake --build build/release --target Tessaro tessaro-sim
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/program/Tessaro
fi
echo "No display: starting Tessaro on a virtual X display (xvfb-run)." >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24" build/release/app/program/Tessaro
